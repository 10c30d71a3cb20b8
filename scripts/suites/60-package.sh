# The release archives and the Windows installer: built by scripts/package,
# unpacked (installed) into a fresh HALCON-like folder with a decoy of HALCON's
# host library, used through the installed tbacq (Linux natively, Windows under
# Wine), and their file lists and contents checked; the installer is installed,
# installed again and uninstalled silently under Wine. The Windows half is
# skipped, with a message, where MinGW-w64 or Wine cannot be used; the Linux
# half always runs. The Linux files are checked with readelf against
# manylinux_2_28 and run in a Debian 11 root (skipped, with the reason, where
# that root cannot be made: not root, or no Debian archive). The Windows files'
# version resources and the release's optional signing are checked too.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
source scripts/lib/jobs.sh
./scripts/deps.sh base windows oldlinux

for tool in cpack tar unzip sha256sum cmark-gfm; do
  command -v "$tool" >/dev/null 2>&1 || { echo "package suite: $tool is missing (scripts/deps.sh base)"; exit 1; }
done

platforms=(linux)
if command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1; then
  platforms+=(windows)
else
  echo "package suite: Windows archive skipped: x86_64-w64-mingw32-g++-posix is not installed (scripts/deps.sh windows)"
fi

./scripts/package "${platforms[@]}"
bash tests/package/check-contents.sh packages "${platforms[@]}"
bash tests/package/check-linux-elf.sh packages build/default
bash tests/package/install-and-grab.sh linux packages
set +e
bash tests/package/older-linux.sh packages
status=$?
set -e
if ((status == 77)); then
  echo "package suite: the check on Debian 11 was skipped (above: why)"
elif ((status != 0)); then
  exit "$status"
fi
if [[ " ${platforms[*]} " == *" windows "* ]]; then
  set +e
  bash tests/package/install-and-grab.sh windows packages
  status=$?
  set -e
  if ((status == 125)); then  # Wine cannot run here (cmake/wine-run.sh)
    echo "package suite: Windows install check skipped: Wine cannot run the Windows programs here"
  elif ((status != 0)); then
    exit "$status"
  else
    set +e
    bash tests/package/installer-under-wine.sh packages
    status=$?
    set -e
    if ((status == 125)); then
      echo "package suite: Windows installer check skipped: Wine cannot run the Windows programs here"
    elif ((status != 0)); then
      exit "$status"
    fi
  fi
  bash tests/package/check-version-info.sh packages
  # Last: it makes the Windows packages again, signed with a throwaway certificate.
  bash tests/package/signing.sh packages
fi
bash tests/package/configure-checks.sh
