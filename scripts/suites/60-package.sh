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

# Runs a check that may not be able to run here: its skip status (77: it said
# why; 125: Wine cannot run the Windows programs here) is reported and passes.
# Returns 1 when it was skipped, so that what needs it can be left out too.
optional() {  # optional WHAT SCRIPT ARGS...
  local what=$1 status=0
  shift
  bash "$@" || status=$?
  case "$status" in
    0) return 0 ;;
    77) echo "package suite: $what skipped (above: why)"; return 1 ;;
    125) echo "package suite: $what skipped: Wine cannot run the Windows programs here"; return 1 ;;
    *) exit "$status" ;;
  esac
}

./scripts/package "${platforms[@]}"
bash tests/package/check-contents.sh packages "${platforms[@]}"
bash tests/package/check-linux-elf.sh packages build/default
bash tests/package/install-and-grab.sh linux packages
optional "the check on Debian 11" tests/package/older-linux.sh packages || true
if [[ " ${platforms[*]} " == *" windows "* ]]; then
  if optional "the Windows install check" tests/package/install-and-grab.sh windows packages; then
    optional "the Windows installer check" tests/package/installer-under-wine.sh packages || true
  fi
  bash tests/package/check-version-info.sh packages
  # Last: it makes the Windows packages again, signed with a throwaway certificate.
  bash tests/package/signing.sh packages
fi
bash tests/package/configure-checks.sh
