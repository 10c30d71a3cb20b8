#!/usr/bin/env bash
# Unpacks a release archive and its simulator archive into a fresh folder laid
# out like a HALCON installation, with a decoy of HALCON's own host library
# where HALCON's lies (decoy-halcon.c), points the installed tbacq at the
# installed module and the simulated SDK, lists the cameras and grabs colour
# and gray frames: tbacq must run on its own stand-in host, never the decoy;
# without --module it finds the module of the HALCON folder it lies in, or,
# elsewhere, the one in HALCONROOT.
#   install-and-grab.sh linux|windows PACKAGES_DIR
# Windows: the same under Wine, in one fresh Wine prefix (cmake/wine-run.sh)
# whose registry is imported from the installation's registry file.
# Exits 125, as cmake/wine-run.sh does, when Wine cannot run here.
set -euo pipefail
platform=$1
packages=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
version=$(sed -n 's/^project(hAcqTalbrix VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
case "$platform" in
  linux) arch=x64-linux ext=tar.gz modules=lib/x64-linux module=hAcqTalbrix.so tool=tbacq decoy=libhalcon.so ;;
  windows) arch=x64-win64 ext=zip modules=bin/x64-win64 module=hAcqTalbrix.dll tool=tbacq.exe decoy=halcon.dll ;;
  *) echo "usage: install-and-grab.sh linux|windows PACKAGES_DIR" >&2; exit 2 ;;
esac
fail() { echo "install-and-grab ($platform): $*" >&2; exit 1; }
source "$here/decoy.sh"

root=$(mktemp -d "${TMPDIR:-/tmp}/halcon-root.XXXXXX")
[[ ${TB_PACKAGE_KEEP:-0} == 1 ]] || trap 'rm -rf "$root"' EXIT
# What a HALCON installation already has: its own folders and interfaces.
mkdir -p "$root/bin/$arch" "$root/lib/$arch" "$root/doc" "$root/examples"
echo "another interface" >"$root/$modules/hAcqOther.keep"
make_decoy "$platform" "$root/$modules" || fail "cannot build the decoy $decoy"

for archive in "hAcqTalbrix-$version-$arch.$ext" "hAcqTalbrix-$version-$arch-simulator.$ext"; do
  [[ -f $packages/$archive ]] || fail "no archive $packages/$archive"
  if [[ $ext == zip ]]; then unzip -q -o "$packages/$archive" -d "$root"; else tar -xzf "$packages/$archive" -C "$root"; fi
done
[[ -f $root/$modules/hAcqOther.keep ]] || fail "unpacking removed HALCON's own files"
[[ -f $root/$modules/$decoy ]] || fail "unpacking replaced HALCON's own $decoy"
for file in "$modules/$module" "simulator/$arch/$tool"; do
  [[ -e $root/$file ]] || fail "$file is missing after unpacking"
done

# Checks one run's output: the cameras listed, then frames of the right kind.
check_output() {
  local out=$1
  grep -q '^Cameras available:2' "$out" || fail "list did not show the two simulated cameras: $(cat "$out")"
  grep -q '^TB-U130C' "$out" || fail "list did not show TB-U130C"
  grep -q "^module: .*${module}" "$out" || fail "tbacq did not name the installed module"
  grep -qi "^host library: .*simulator.$arch" "$out" || fail "tbacq did not run on the simulator's host library"
  if grep -q "decoy HALCON host library" "$out"; then fail "the module called HALCON's host library (the decoy)"; fi
  grep -q '^image: 1280 x 1024, RGB' "$out" || fail "no colour frames"
  grep -q '^image: 1280 x 1024, 8-bit gray' "$out" || fail "no gray frames"
}

if [[ $platform == linux ]]; then
  cat >"$root/talbrix.reg" <<REG
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\Software\\Industry Camera]
"Company"="Talbrix"

[HKEY_LOCAL_MACHINE\\Software\\Talbrix\\Settings_X64]
"SdkPath"="$root/simulator/$arch"
"Language"="English"

[HKEY_LOCAL_MACHINE\\Software\\Talbrix\\Settings]
"Language"="English"
REG
  export TALBRIX_REGISTRY=$root/talbrix.reg
  # HALCON's environment puts lib/<arch> on the library path, where the decoy
  # lies; tbacq must still run on the simulator's host.
  export LD_LIBRARY_PATH=$root/lib/$arch
  tbacq=("$root/simulator/$arch/tbacq" --module "$root/$modules/$module")
  {
    "${tbacq[@]}" list
    "${tbacq[@]}" grab --color-space BGR24 --count 3 --out "$root/frames/colour"
    "${tbacq[@]}" grab --color-space Gray --count 3 --out "$root/frames/gray"
  } >"$root/run.txt" 2>&1 || fail "tbacq failed: $(cat "$root/run.txt")"
  check_output "$root/run.txt"
  # Without --module, the tool finds the module of the HALCON folder it lies in.
  "$root/simulator/$arch/tbacq" list >"$root/found.txt" 2>&1 || fail "tbacq list without --module failed: $(cat "$root/found.txt")"
  grep -qx "module: $root/$modules/$module" "$root/found.txt" ||
    fail "tbacq did not find the module of its HALCON folder: $(cat "$root/found.txt")"
  # Outside a HALCON folder, it takes the one HALCONROOT names.
  mkdir -p "$root/elsewhere"
  cp -a "$root/simulator/$arch/." "$root/elsewhere/"
  HALCONROOT=$root "$root/elsewhere/tbacq" list >"$root/found.txt" 2>&1 ||
    fail "tbacq list with HALCONROOT failed: $(cat "$root/found.txt")"
  grep -qx "module: $root/$modules/$module" "$root/found.txt" ||
    fail "tbacq did not find the module in HALCONROOT: $(cat "$root/found.txt")"
  for kind in colour gray; do
    count=$(find "$root/frames/$kind" -name '*.png' | wc -l)
    ((count == 3)) || fail "$count $kind PNG files instead of 3"
  done
  # The installed example script runs against the installed module too.
  (cd "$root" && simulator/$arch/tbacq --module "$root/$modules/$module" script examples/talbrix_grab.tbacq) \
    >"$root/script.txt" 2>&1 || fail "the example script failed: $(cat "$root/script.txt")"
  echo "install-and-grab (linux): listed, grabbed colour and gray from $root/$modules/$module, beside a decoy $decoy"
  exit 0
fi

# ---- Windows, under Wine
winpath() { echo "Z:${1//\//\\}"; }
sdk=$(winpath "$root/simulator/$arch")
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Industry Camera]\r\n"Company"="Talbrix"\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Talbrix\\Settings_X64]\r\n"SdkPath"="%s"\r\n"Language"="English"\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Talbrix\\Settings]\r\n"Language"="English"\r\n' \
  "${sdk//\\/\\\\}" >"$root/talbrix.reg"
tool_win=$(winpath "$root/simulator/$arch/tbacq.exe")
module_win=$(winpath "$root/$modules/$module")
# (Wine's cmd does not honour "||" after a program: each step checks errorlevel.)
cat >"$root/check.bat" <<BAT
@echo off
reg import $(winpath "$root/talbrix.reg")
if errorlevel 1 exit /b 3
"$tool_win" --module "$module_win" list
if errorlevel 1 exit /b 1
"$tool_win" --module "$module_win" grab --color-space BGR24 --count 3 --out $(winpath "$root/frames/colour")
if errorlevel 1 exit /b 1
"$tool_win" --module "$module_win" grab --color-space Gray --count 3 --out $(winpath "$root/frames/gray")
if errorlevel 1 exit /b 1
echo without --module:
"$tool_win" list
if errorlevel 1 exit /b 1
BAT
sed -i 's/$/\r/' "$root/check.bat"
set +e
"$source_dir/cmake/wine-run.sh" --cache "${TB_WINE_CACHE:-$source_dir/build/windows/wine}" cmd.exe /c "$(winpath "$root/check.bat")" \
  >"$root/run.txt" 2>&1
status=$?
set -e
tr -d '\r' <"$root/run.txt" >"$root/run-lf.txt"
if ((status == 125)); then
  echo "install-and-grab (windows): Wine cannot run here"; cat "$root/run-lf.txt"; exit 125
fi
((status == 0)) || fail "the check under Wine failed ($status): $(cat "$root/run-lf.txt")"
check_output "$root/run-lf.txt"
sed -n '/^without --module:/,$p' "$root/run-lf.txt" | grep -qiF "module: $module_win" ||
  fail "tbacq.exe did not find the module of its HALCON folder: $(cat "$root/run-lf.txt")"
for kind in colour gray; do
  count=$(find "$root/frames/$kind" -name '*.png' | wc -l)
  ((count == 3)) || fail "$count $kind PNG files instead of 3"
done
echo "install-and-grab (windows): listed, grabbed colour and gray under Wine from $module_win, beside a decoy $decoy"
