#!/usr/bin/env bash
# The Windows installer under Wine, in a fresh Wine prefix, against a folder
# laid out like a HALCON installation with a decoy of HALCON's own halcon.dll in
# bin\x64-win64 (decoy-halcon.c):
#   - a silent install with the tool component puts every file of the zip
#     archives in place, byte for byte, and writes each registry value and the
#     uninstaller's entry; the installed tbacq lists the simulated cameras
#     through the installed module and grabs colour and gray frames;
#   - installing again, over an older version, replaces the files in place and
#     updates the registry, and warns about an SDK folder without the SDK;
#   - a silent uninstall leaves no installed file and none of the values it
#     wrote, and puts back a value that was set before the install;
#   - a folder without bin\x64-win64 and a missing SDK folder each stop a silent
#     run with a non-zero exit and the reason in its log.
#   installer-under-wine.sh PACKAGES_DIR
# Exits 125, as cmake/wine-run.sh does, when Wine cannot run here.
set -euo pipefail
packages=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
version=$(sed -n 's/^project(hAcqTalbrix VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
arch=x64-win64
setup=$packages/hAcqTalbrix-$version-$arch-setup.exe
fail() { echo "installer-under-wine: $*" >&2; exit 1; }
source "$here/decoy.sh"
[[ -f $setup ]] || fail "no installer $setup"

work=$(mktemp -d "${TMPDIR:-/tmp}/installer-wine.XXXXXX")
cache=${TB_WINE_CACHE:-$source_dir/build/windows/wine}
# Ends the prefix's server and programs; keeps the test's own exit status.
ending() {
  if [[ -d $work/prefix ]]; then WINEPREFIX=$work/prefix wineserver -k >/dev/null 2>&1 || true; fi
  [[ ${TB_PACKAGE_KEEP:-0} == 1 ]] || rm -rf "$work"
}
trap ending EXIT

# Wine must run here; the runner makes (or reuses) its template prefix, and this
# test's fresh prefix is a copy of it.
set +e
"$source_dir/cmake/wine-run.sh" --cache "$cache" cmd.exe /c exit 0 >"$work/probe.txt" 2>&1
status=$?
set -e
if ((status == 125)); then
  echo "installer-under-wine: Wine cannot run here"; cat "$work/probe.txt"; exit 125
fi
((status == 0)) || fail "Wine does not start ($status): $(cat "$work/probe.txt")"
cp -a "$cache/template/." "$work/prefix/"
rm -f "$work/prefix/.tb-ready"
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wine=$(command -v wine64 || command -v wine)
winpath() { echo "Z:${1//\//\\}"; }
run() { "$wine" "$@" 2>&1 | tr -d '\r'; return "${PIPESTATUS[0]}"; }

# The expected files: the zip archives' lists and contents.
for kind in "" -simulator; do
  archive=$packages/hAcqTalbrix-$version-$arch$kind.zip
  [[ -f $archive ]] || fail "no archive $archive"
  unzip -q -o "$archive" -d "$work/zip"
  unzip -Z1 "$archive" | grep -v '/$' >>"$work/zip-files.txt"
done
sort -o "$work/zip-files.txt" "$work/zip-files.txt"

# A HALCON installation: its folders, another interface, its own (decoy) host
# library; an SDK folder with the simulated SDK, and one without it.
root=$work/HALCON
mkdir -p "$root/bin/$arch" "$root/doc" "$root/examples" "$work/sdk" "$work/empty-sdk" "$work/not-halcon/bin"
echo "another interface" >"$root/bin/$arch/hAcqOther.dll"
echo "HALCON's own page" >"$root/doc/halcon.html"
make_decoy windows "$root/bin/$arch" || fail "cannot build the decoy halcon.dll"
cp "$work/zip/simulator/$arch/TBCAMSDK_X64.dll" "$work/sdk/"
(cd "$root" && find . -type f | sed 's|^\./||' | sort) >"$work/halcon-files.txt"
decoy_sum=$(sha256sum <"$root/bin/$arch/halcon.dll")

# Registry values set before the install: one the installer writes (it must be
# put back), one it never touches (it must stay, and with it its key).
camera='HKLM\Software\Industry Camera'
settings='HKLM\Software\Talbrix\Settings'
x64='HKLM\Software\Talbrix\Settings_X64'
uninst='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\hAcqTalbrix'
run reg add "$settings" /v Language /t REG_SZ /d TradChinese /f >/dev/null || fail "reg add failed"
run reg add "$camera" /v Other /t REG_SZ /d keep /f >/dev/null || fail "reg add failed"

# The value of one registry value, "" when it is not there.
value() { run reg query "$1" /v "$2" 2>/dev/null | sed -n "s/^ *$2 *REG_[A-Z_]* *//p" || true; }
expect_value() {
  local got
  got=$(value "$1" "$2")
  [[ $got == "$3" ]] || fail "$4: $1\\$2 is '$got', not '$3'"
}
# The files of the HALCON folder that the installer put there.
installed_files() { (cd "$root" && find . -type f | sed 's|^\./||' | sort | comm -23 - "$work/halcon-files.txt"); }
install_run() {  # install_run LOG ARGS...
  local log=$1
  shift
  run "$setup" /S "/LOG=$(winpath "$log")" "$@"
}

# ---- 1. silent install with the tool component
install_run "$work/install.log" "/HALCONROOT=$(winpath "$root")" "/SDKPATH=$(winpath "$work/sdk")" /LANGUAGE=Chinese \
  /TOOLS=yes >"$work/run.txt" || fail "the install failed ($?): $(cat "$work/run.txt" "$work/install.log")"
installed_files >"$work/installed.txt"
{ cat "$work/zip-files.txt"; echo uninstall-hAcqTalbrix.exe; } | sort >"$work/expected.txt"
diff "$work/expected.txt" "$work/installed.txt" >"$work/diff.txt" ||
  fail "the installed files differ from the zip archives': $(cat "$work/diff.txt")"
while read -r file; do
  cmp -s "$work/zip/$file" "$root/$file" || fail "$file differs from the zip archive's"
done <"$work/zip-files.txt"
[[ $(sha256sum <"$root/bin/$arch/halcon.dll") == "$decoy_sum" ]] || fail "the install replaced HALCON's halcon.dll"

sdk_win=$(winpath "$work/sdk")
expect_value "$camera" Company Talbrix "install"
expect_value "$camera" Other keep "install"
expect_value "$x64" SdkPath "$sdk_win" "install"
expect_value "$x64" Language Chinese "install"
expect_value "$settings" Language Chinese "install"
expect_value "$uninst" DisplayVersion "$version" "install"
expect_value "$uninst" Publisher hAcqTalbrix "install"
[[ $(value "$uninst" DisplayName) == hAcqTalbrix* ]] || fail "install: no DisplayName in $uninst"
size=$(value "$uninst" EstimatedSize)
[[ $size =~ ^0x[0-9a-f]+$ ]] && (($size > 100)) || fail "install: EstimatedSize is '$size'"
[[ $(value "$uninst" UninstallString) == *uninstall-hAcqTalbrix.exe* ]] || fail "install: no UninstallString"

# The installed tbacq, beside its stand-in host, drives the installed module.
tool=$(winpath "$root/simulator/$arch/tbacq.exe")
module=$(winpath "$root/bin/$arch/hAcqTalbrix.dll")
{
  run "$tool" --module "$module" list &&
    run "$tool" --module "$module" grab --color-space BGR24 --count 3 --out "$(winpath "$work/frames/colour")" &&
    run "$tool" --module "$module" grab --color-space Gray --count 3 --out "$(winpath "$work/frames/gray")"
} >"$work/tbacq.txt" 2>&1 || fail "the installed tbacq failed: $(cat "$work/tbacq.txt")"
# (The list's heading is in Chinese, the language chosen.)
grep -q '^TB-U130C$' "$work/tbacq.txt" && grep -q '^TB-G500M@' "$work/tbacq.txt" ||
  fail "tbacq did not list the two cameras: $(cat "$work/tbacq.txt")"
grep -qi "^module: .*bin.$arch.hAcqTalbrix.dll" "$work/tbacq.txt" || fail "tbacq did not name the installed module"
grep -qi "^host library: .*simulator.$arch.halcon.dll" "$work/tbacq.txt" || fail "tbacq did not run on its stand-in host"
grep -q '^image: 1280 x 1024, RGB' "$work/tbacq.txt" || fail "no colour frames"
grep -q '^image: 1280 x 1024, 8-bit gray' "$work/tbacq.txt" || fail "no gray frames"
for kind in colour gray; do
  count=$(find "$work/frames/$kind" -name '*.png' | wc -l)
  ((count == 3)) || fail "$count $kind PNG files instead of 3"
done

# ---- 2. again, over an older version: files replaced, registry updated
echo "older version" >"$root/bin/$arch/hAcqTalbrix.dll"
run reg add "$uninst" /v DisplayVersion /t REG_SZ /d 10.9.0 /f >/dev/null
install_run "$work/again.log" "/HALCONROOT=$(winpath "$root")" "/SDKPATH=$(winpath "$work/empty-sdk")" /LANGUAGE=English \
  >"$work/run.txt" || fail "installing again failed ($?): $(cat "$work/run.txt" "$work/again.log")"
cmp -s "$work/zip/bin/$arch/hAcqTalbrix.dll" "$root/bin/$arch/hAcqTalbrix.dll" || fail "installing again kept the older file"
installed_files | diff -q "$work/expected.txt" - >/dev/null || fail "installing again changed the set of files"
grep -q "10.9.0 is installed" "$work/again.log" || fail "installing again did not note the older version"
grep -q "warning: .*has no TBCAMSDK_X64.dll" "$work/again.log" || fail "no warning for an SDK folder without the SDK"
expect_value "$x64" SdkPath "$(winpath "$work/empty-sdk")" "install again"
expect_value "$x64" Language English "install again"
expect_value "$settings" Language English "install again"
expect_value "$uninst" DisplayVersion "$version" "install again"

# ---- 3. silent runs that cannot install: non-zero exit, the reason in the log
refused() {  # refused NAME REASON ARGS...
  local name=$1 reason=$2 status=0
  shift 2
  install_run "$work/$name.log" "$@" >"$work/run.txt" || status=$?
  ((status != 0)) || fail "$name: the silent run exited 0"
  grep -q "error: .*$reason" "$work/$name.log" || fail "$name: the log gives no reason: $(cat "$work/$name.log")"
}
refused not-halcon "has no bin.$arch folder" "/HALCONROOT=$(winpath "$work/not-halcon")" "/SDKPATH=$(winpath "$work/sdk")"
refused no-sdk "SDK folder .* does not exist" "/HALCONROOT=$(winpath "$root")" "/SDKPATH=$(winpath "$work/no-such-sdk")"
[[ -z $(ls -A "$work/not-halcon/bin") && ! -e $work/not-halcon/README.txt ]] || fail "a refused run installed files"
expect_value "$x64" SdkPath "$(winpath "$work/empty-sdk")" "refused runs"

# ---- 4. silent uninstall; the uninstaller goes on in a copy of itself, so
# wait for everything in the prefix to end.
run "$root/uninstall-hAcqTalbrix.exe" /S "/LOG=$(winpath "$work/uninstall.log")" >"$work/run.txt" ||
  fail "the uninstall failed ($?): $(cat "$work/run.txt")"
wineserver -w
left=$(installed_files)
[[ -z $left ]] || fail "the uninstall left files: $left"
[[ ! -e $root/simulator ]] || fail "the uninstall left the simulator folder"
(cd "$root" && find . -type f | sed 's|^\./||' | sort) | diff -q "$work/halcon-files.txt" - >/dev/null ||
  fail "the uninstall removed HALCON's own files"
[[ -d $root/bin/$arch && -d $root/doc && -d $root/examples ]] || fail "the uninstall removed HALCON's folders"
expect_value "$camera" Company "" "uninstall"
expect_value "$camera" Other keep "uninstall"
expect_value "$settings" Language TradChinese "uninstall"
run reg query "$x64" >/dev/null 2>&1 && fail "the uninstall left $x64"
run reg query "$uninst" >/dev/null 2>&1 && fail "the uninstall left $uninst"
echo "installer-under-wine: installed (every file, every value), grabbed through the installed module beside a" \
  "decoy halcon.dll, installed again over an older version, refused two bad silent runs, uninstalled cleanly"
