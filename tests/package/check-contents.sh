#!/usr/bin/env bash
# Checks the release archives' file lists against HALCON's layout, exactly,
# that the Windows installer was made from the same list, and that no file of
# them names a path of the build machine (the source and build folders, the
# home folder).
#   check-contents.sh PACKAGES_DIR linux|windows...
set -euo pipefail
packages=$(cd "$1" && pwd)
shift
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^project(hAcqTalbrix VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
failures=0
fail() { echo "check-contents: $*" >&2; failures=$((failures + 1)); }

docs="doc/hAcqTalbrix/halcon-interface.html doc/hAcqTalbrix/halcon-interface.md doc/hAcqTalbrix/parameters.html
  doc/hAcqTalbrix/parameters.md doc/hAcqTalbrix/registry.html doc/hAcqTalbrix/registry.md"
examples="examples/talbrix.reg examples/talbrix_grab.hdev examples/talbrix_grab.tbacq"

for platform in "$@"; do
  case "$platform" in
    linux)
      arch=x64-linux ext=tar.gz
      interface="README-hAcqTalbrix.txt lib/x64-linux/hAcqTalbrix.so lib/x64-linux/hAcqTalbrixxl.so $docs $examples"
      simulator="simulator/x64-linux/libTBCAMSDK_X64.so simulator/x64-linux/libhalcon.so simulator/x64-linux/libhalconxl.so simulator/x64-linux/tbacq" ;;
    windows)
      arch=x64-win64 ext=zip
      interface="README-hAcqTalbrix.txt bin/x64-win64/hAcqTalbrix.dll bin/x64-win64/hAcqTalbrixxl.dll $docs $examples"
      simulator="simulator/x64-win64/TBCAMSDK_X64.dll simulator/x64-win64/halcon.dll simulator/x64-win64/halconxl.dll simulator/x64-win64/tbacq.exe" ;;
    *) echo "usage: check-contents.sh PACKAGES_DIR linux|windows..." >&2; exit 2 ;;
  esac
  for kind in interface simulator; do
    name=hAcqTalbrix-$version-$arch
    [[ $kind == simulator ]] && name+=-simulator
    archive=$packages/$name.$ext
    [[ -f $archive ]] || { fail "no archive $archive"; continue; }
    if [[ $ext == zip ]]; then
      listed=$(unzip -Z1 "$archive" | grep -v '/$' | sort)
    else
      listed=$(tar -tzf "$archive" | grep -v '/$' | sed 's|^\./||' | sort)
    fi
    expected=$(tr ' ' '\n' <<<"${!kind}" | grep -v '^$' | sort)
    if [[ $listed != "$expected" ]]; then
      fail "$name: the files differ from the layout:"
      diff <(echo "$expected") <(echo "$listed") | sed 's/^/    /' >&2 || true
    fi
    grep -qx "$name.$ext" <(awk '{print $2}' "$packages/SHA256SUMS" 2>/dev/null) ||
      fail "$name.$ext has no line in SHA256SUMS"
    unpacked=$(mktemp -d)
    if [[ $ext == zip ]]; then unzip -q "$archive" -d "$unpacked"; else tar -xzf "$archive" -C "$unpacked"; fi
    # The source folder's parent only when it is not a folder of the system's
    # own top level (/tmp, /home, ...), whose names stand in ordinary texts too:
    # the C++ runtime inside the Linux tools names /tmp as its temporary folder.
    parent=$(dirname "$source_dir")
    [[ $parent == /* && $parent != /*/* ]] && parent=""
    for path in "$source_dir" "$parent" "${HOME:-/root}"; do
      [[ $path == / || -z $path ]] && continue
      if hits=$(grep -rlaF "$path" "$unpacked"); then
        fail "$name names the build machine's $path in: ${hits//$unpacked\//}"
      fi
    done
    rm -rf "$unpacked"
  done
  # The installer is made from the zips' own install tree: its file lists
  # (written beside its script when it was made) are the archives' lists.
  if [[ $platform == windows ]]; then
    setup=hAcqTalbrix-$version-$arch-setup.exe
    [[ -f $packages/$setup ]] || fail "no installer $packages/$setup"
    grep -qx "$setup" <(awk '{print $2}' "$packages/SHA256SUMS" 2>/dev/null) || fail "$setup has no line in SHA256SUMS"
    lists=${TB_INSTALLER_LISTS:-$source_dir/build/windows/installer}
    for kind in interface simulator; do
      name=hAcqTalbrix-$version-$arch
      [[ $kind == simulator ]] && name+=-simulator
      [[ -f $lists/files-$kind.txt ]] || { fail "no file list $lists/files-$kind.txt of the installer"; continue; }
      if ! diff <(unzip -Z1 "$packages/$name.zip" | grep -v '/$' | sort) <(sort "$lists/files-$kind.txt") >/dev/null; then
        fail "the installer's $kind files differ from $name.zip:"
        diff <(unzip -Z1 "$packages/$name.zip" | grep -v '/$' | sort) <(sort "$lists/files-$kind.txt") | sed 's/^/    /' >&2 || true
      fi
    done
  fi
  (cd "$packages" && sha256sum -c --quiet SHA256SUMS) || fail "SHA256SUMS does not match the archives"
done

if ((failures)); then
  echo "check-contents: $failures failure(s)" >&2
  exit 1
fi
echo "check-contents: $* archives match the layout and name no build-machine path"
