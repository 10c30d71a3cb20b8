#!/usr/bin/env bash
# The Windows setup and uninstaller under Wine, in a fresh Wine prefix, as a
# plant's deployment tools use them: two HALCON versions side by side in
# folders with spaces (…\Program Files\MVTec\HALCON-20.11 Progress and
# …\HALCON-23.11 Progress), each with a decoy of HALCON's own halcon.dll in
# bin\x64-win64 (decoy-halcon.c), and registry values the machine had before:
#   1. silent installs into both folders, with the switches written each way
#      deployment tools write them ("/X=DIR", /X="DIR", /X=DIR) and the language
#      in any case: every file of the zip archives, byte for byte; one Uninstall
#      entry per folder, named for it; every registry value; the installed
#      tbacq finds its installation's module without --module and lists and
#      grabs; the second installation uses the simulated cameras of its own
#      tools as SDK folder (a trial in one run);
#   2. silent uninstalls in both orders: the process returns when the removal is
#      done (the files are checked right after it ends), each folder's files and
#      entry go with it, the other installation keeps working, and the
#      machine-wide values go back to the other installation's, then, with the
#      last, to what the machine had before the first;
#   3. a trial on a clean machine: the tools alone make the simulated cameras
#      the SDK folder; an uninstall that cannot remove a file (tbacq still
#      running) fails with 2 and keeps the installation registered, and a repair
#      puts the files back;
#   4. installing again, over an older version: files replaced, the tools kept
#      as installed, or removed when no longer chosen;
#   5. runs that cannot install or uninstall (an unknown switch, malformed
#      values, a folder that is not HALCON's, a missing SDK folder): exit 2, the
#      reason in the log, no file and no registry value changed;
#   6. installing over the previous release (one entry holding the record of the
#      machine's values, generic file names in HALCON's folders): the record
#      moves, the old names go, and uninstalling puts the machine's values back.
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
note() { echo "installer-under-wine: [${SECONDS}s] $*"; }
source "$here/decoy.sh"
source "$source_dir/tests/windows/wine-prefix.sh"
[[ -f $setup ]] || fail "no installer $setup"

work=$(mktemp -d "${TMPDIR:-/tmp}/installer-wine.XXXXXX")
cache=${TB_WINE_CACHE:-$source_dir/build/windows/wine}
# Ends the prefix's server and programs; keeps the test's own exit status.
ending() {
  wine_end_prefix "$work/prefix"
  [[ ${TB_PACKAGE_KEEP:-0} == 1 ]] || rm -rf "$work"
}
trap ending EXIT

# Wine must run here; the runner makes (or reuses) its template prefix, and this
# test's fresh prefix is a copy of it.
wine_probe installer-under-wine "$cache" "$work/probe.txt"
wine_own_prefix "$work/prefix" "$cache"
# One server for the whole test: it would end after every command and start
# again, with its services, for the next one.
wineserver -p
"$wine" cmd.exe /c exit 0 >/dev/null 2>&1 || fail "Wine does not start in the test's prefix"
# Runs a Windows program; a start that Wine itself fails ("could not be
# started", seen now and then on a loaded machine) is tried again, up to three
# times. The program's own failures are not.
run() {
  local out status try
  for try in 1 2 3; do
    status=0
    out=$("$wine" "$@" 2>&1) || status=$?
    ((status != 0)) && [[ $out == *"Application could not be started"* ]] && ((try < 3)) && continue
    break
  done
  [[ -z $out ]] || printf '%s\n' "$out" | tr -d '\r'
  return "$status"
}
# Runs one command line exactly as written (the quoting of deployment tools),
# from a batch file; its exit status is the program's.
step=0
run_line() {  # run_line LINE
  step=$((step + 1))
  printf '@echo off\r\n%s\r\nexit /b %%ERRORLEVEL%%\r\n' "$1" >"$work/step$step.bat"
  run cmd.exe /c "$(winpath "$work/step$step.bat")"
}

# The expected files: the zip archives' lists and contents.
for kind in "" -simulator; do
  archive=$packages/hAcqTalbrix-$version-$arch$kind.zip
  [[ -f $archive ]] || fail "no archive $archive"
  unzip -q -o "$archive" -d "$work/zip$kind"
  unzip -Z1 "$archive" | grep -v '/$' | sort >"$work/files$kind.txt"
done

# Two HALCON installations: their folders, another interface, their own (decoy)
# host library; an SDK folder with the simulated SDK, and one without it.
halcon_a="$work/Program Files/MVTec/HALCON-20.11 Progress"
halcon_b="$work/Program Files/MVTec/HALCON-23.11 Progress"
sdk="$work/Talbrix SDK/X64"
mkdir -p "$sdk" "$work/empty-sdk" "$work/not-halcon/bin"
for root in "$halcon_a" "$halcon_b"; do
  mkdir -p "$root/bin/$arch" "$root/doc" "$root/examples"
  echo "another interface" >"$root/bin/$arch/hAcqOther.dll"
  echo "HALCON's own page" >"$root/doc/halcon.html"
  make_decoy windows "$root/bin/$arch" || fail "cannot build the decoy halcon.dll"
  (cd "$root" && find . -type f | sed 's|^\./||' | sort) >"$root.own-files"
  sha256sum <"$root/bin/$arch/halcon.dll" >"$root.decoy-sum"
done
cp "$work/zip-simulator/simulator/$arch/TBCAMSDK_X64.dll" "$sdk/"
a_win=$(winpath "$halcon_a") b_win=$(winpath "$halcon_b") sdk_win=$(winpath "$sdk")

camera='HKLM\Software\Industry Camera'
settings='HKLM\Software\Talbrix\Settings'
x64='HKLM\Software\Talbrix\Settings_X64'
uninstall_root='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
entry1="$uninstall_root\\hAcqTalbrix" entry2="$uninstall_root\\hAcqTalbrix-2"
record='HKLM\Software\hAcqTalbrix'
# What the machine has before any installation: the maker's company and a
# language (the installer writes both: they must come back), and a value it
# never touches (it must stay, and with it its key).
run reg add "$camera" /v Company /t REG_SZ /d Talbrix /f >/dev/null || fail "reg add failed"
run reg add "$camera" /v Other /t REG_SZ /d keep /f >/dev/null || fail "reg add failed"
run reg add "$settings" /v Language /t REG_SZ /d TradChinese /f >/dev/null || fail "reg add failed"

# The value of one registry value, "" when it is not there.
value() { run reg query "$1" /v "$2" 2>/dev/null | sed -n "s/^ *$2 *REG_[A-Z_]* *//p" || true; }
key_exists() { run reg query "$1" >/dev/null 2>&1; }
expect_value() {
  local got
  got=$(value "$1" "$2")
  [[ $got == "$3" ]] || fail "$4: $1\\$2 is '$got', not '$3'"
}
# The machine-wide values, as expected after a step: COMPANY SDKPATH X64LANGUAGE LANGUAGE.
expect_machine() {
  expect_value "$camera" Company "$1" "$5"
  expect_value "$x64" SdkPath "$2" "$5"
  expect_value "$x64" Language "$3" "$5"
  expect_value "$settings" Language "$4" "$5"
  expect_value "$camera" Other keep "$5"
}
# The files of a HALCON folder that the installer put there.
installed_files() { (cd "$1" && find . -type f | sed 's|^\./||' | sort | comm -23 - "$1.own-files"); }
expect_installed() {  # expect_installed ROOT with-tools|without-tools WHAT
  { cat "$work/files.txt"; [[ $2 == with-tools ]] && cat "$work/files-simulator.txt"; echo uninstall-hAcqTalbrix.exe; } |
    sort >"$work/expected.txt"
  installed_files "$1" >"$work/installed.txt"
  diff "$work/expected.txt" "$work/installed.txt" >"$work/diff.txt" ||
    fail "$3: the files in $1 differ from the zip archives': $(cat "$work/diff.txt")"
  while read -r file; do
    cmp -s "$work/zip/$file" "$1/$file" 2>/dev/null || cmp -s "$work/zip-simulator/$file" "$1/$file" ||
      fail "$3: $file differs from the zip archive's"
  done < <(grep -v '^uninstall-hAcqTalbrix.exe$' "$work/expected.txt")
  [[ $(sha256sum <"$1/bin/$arch/halcon.dll") == "$(cat "$1.decoy-sum")" ]] || fail "$3: HALCON's halcon.dll was replaced"
}
expect_removed() {  # expect_removed ROOT WHAT
  local left
  left=$(installed_files "$1")
  [[ -z $left ]] || fail "$2: files left in $1: $left"
  [[ ! -e $1/simulator && ! -e $1/doc/hAcqTalbrix ]] || fail "$2: folders of the interface left in $1"
  (cd "$1" && find . -type f | sed 's|^\./||' | sort) | diff -q "$1.own-files" - >/dev/null ||
    fail "$2: HALCON's own files in $1 were removed"
  [[ -d $1/bin/$arch && -d $1/doc && -d $1/examples ]] || fail "$2: HALCON's folders in $1 were removed"
}
expect_entry() {  # expect_entry KEY ROOT WHAT
  local location name quiet
  location=$(value "$1" InstallLocation)
  [[ $location == "$(winpath "$2")" ]] || fail "$3: $1 is for '$location', not $(winpath "$2")"
  name=$(value "$1" DisplayName)
  [[ $name == "hAcqTalbrix $version for HALCON in $(winpath "$2")" ]] || fail "$3: $1 is named '$name'"
  expect_value "$1" DisplayVersion "$version" "$3"
  expect_value "$1" Publisher Talbrix "$3"
  quiet=$(value "$1" QuietUninstallString)
  [[ $quiet == "\"$(winpath "$2")\\uninstall-hAcqTalbrix.exe\" /S" ]] || fail "$3: QuietUninstallString is '$quiet'"
  [[ $(value "$1" UninstallString) == "\"$(winpath "$2")\\uninstall-hAcqTalbrix.exe\"" ]] ||
    fail "$3: no UninstallString in $1"
  local size
  size=$(value "$1" EstimatedSize)
  [[ $size =~ ^0x[0-9a-f]+$ ]] && (($size > 100)) || fail "$3: EstimatedSize is '$size'"
}
# The installed tbacq, beside its stand-in host, drives its installation's
# module, found without --module.
expect_tbacq() {  # expect_tbacq ROOT WHAT [grab]
  local tool
  tool=$(winpath "$1/simulator/$arch/tbacq.exe")
  run "$tool" list >"$work/tbacq.txt" 2>&1 || fail "$2: the installed tbacq failed: $(cat "$work/tbacq.txt")"
  grep -q '^TB-U130C$' "$work/tbacq.txt" && grep -q '^TB-G500M@' "$work/tbacq.txt" ||
    fail "$2: tbacq did not list the two cameras: $(cat "$work/tbacq.txt")"
  grep -qiF "module: $(winpath "$1")\\bin\\$arch\\hAcqTalbrix.dll" "$work/tbacq.txt" ||
    fail "$2: tbacq did not find its installation's module: $(cat "$work/tbacq.txt")"
  grep -qiF "host library: $(winpath "$1")\\simulator\\$arch\\halcon.dll" "$work/tbacq.txt" ||
    fail "$2: tbacq did not run on its stand-in host: $(cat "$work/tbacq.txt")"
  [[ ${3:-} == grab ]] || return 0
  rm -rf "$work/frames"
  {
    run "$tool" grab --color-space BGR24 --count 3 --out "$(winpath "$work/frames/colour")" &&
      run "$tool" grab --color-space Gray --count 3 --out "$(winpath "$work/frames/gray")"
  } >"$work/grab.txt" 2>&1 || fail "$2: the installed tbacq did not grab: $(cat "$work/grab.txt")"
  grep -q '^image: 1280 x 1024, RGB' "$work/grab.txt" || fail "$2: no colour frames"
  grep -q '^image: 1280 x 1024, 8-bit gray' "$work/grab.txt" || fail "$2: no gray frames"
  for kind in colour gray; do
    count=$(find "$work/frames/$kind" -name '*.png' | wc -l)
    ((count == 3)) || fail "$2: $count $kind PNG files instead of 3"
  done
}
# A silent uninstall; the files are checked as soon as the process has ended.
uninstall() {  # uninstall ROOT LOG
  run "$1/uninstall-hAcqTalbrix.exe" /S "/LOG=$(winpath "$2")" >"$work/run.txt" ||
    fail "the uninstall of $1 failed ($?): $(cat "$work/run.txt" "$2" 2>/dev/null)"
}
# The registry values and files a refused run must leave as they are.
snapshot() {
  for key in "$camera" 'HKLM\Software\Talbrix' "$record" "$entry1" "$entry2"; do
    echo "[$key]"
    run reg query "$key" /s 2>/dev/null | sort || true
  done
  for root in "$halcon_a" "$halcon_b" "$work/not-halcon"; do
    (cd "$root" && find . | sort && find . -type f -exec sha256sum {} + | sort)
  done
}

note "installing into two HALCON folders"
# ---- 1. two HALCON folders, silently, with the switches as deployment tools
# write them: the whole switch quoted, the value quoted, plain; any case.
log_dir="$work/log files"
mkdir -p "$log_dir"
run_line "\"$(winpath "$setup")\" /S \"/HALCONROOT=$a_win\" /SDKPATH=\"$sdk_win\" /LANGUAGE=chinese /TOOLS=yes \"/LOG=$(winpath "$log_dir/install a.log")\"" \
  >"$work/run.txt" || fail "installing into A failed: $(cat "$work/run.txt" "$log_dir/install a.log")"
expect_installed "$halcon_a" with-tools "install A"
expect_entry "$entry1" "$halcon_a" "install A"
expect_value "$entry1" ToolComponent 0x1 "install A"
expect_machine Talbrix "$sdk_win" Chinese Chinese "install A"
key_exists "$entry2" && fail "install A: a second Uninstall entry"
expect_tbacq "$halcon_a" "install A" grab

# B: its own tools' simulated cameras as SDK folder, before they exist.
b_sim="$b_win\\simulator\\$arch"
run_line "\"$(winpath "$setup")\" /S /HALCONROOT=\"$b_win\" \"/SDKPATH=$b_sim\" /LANGUAGE=TRADCHINESE /TOOLS=yes /LOG=$(winpath "$work/install-b.log")" \
  >"$work/run.txt" || fail "installing into B failed: $(cat "$work/run.txt" "$work/install-b.log")"
expect_installed "$halcon_b" with-tools "install B"
expect_installed "$halcon_a" with-tools "install B, A's files"
expect_entry "$entry1" "$halcon_a" "install B, A's entry"
expect_entry "$entry2" "$halcon_b" "install B"
expect_machine Talbrix "$b_sim" English TradChinese "install B"
expect_tbacq "$halcon_b" "install B (the simulated cameras as SDK)"
grep -q "the SDK folder is the simulated cameras'" "$work/install-b.log" || fail "install B: the log does not say the SDK is simulated"

note "uninstalling B, then A"
# ---- 2a. uninstall B, then A
uninstall "$halcon_b" "$work/uninstall-b.log"
expect_removed "$halcon_b" "uninstall B"
key_exists "$entry2" && fail "uninstall B left its entry"
expect_entry "$entry1" "$halcon_a" "uninstall B, A's entry"
expect_installed "$halcon_a" with-tools "uninstall B, A's files"
expect_machine Talbrix "$sdk_win" Chinese Chinese "uninstall B (A's values back)"
key_exists "$record" || fail "uninstall B removed the record of the machine's values"
expect_tbacq "$halcon_a" "uninstall B, A still works"

uninstall "$halcon_a" "$work/uninstall-a.log"
expect_removed "$halcon_a" "uninstall A (last)"
key_exists "$entry1" && fail "uninstall A left its entry"
expect_machine Talbrix "" "" TradChinese "uninstall A (last: the machine's values back)"
key_exists "$x64" && fail "uninstall A left $x64, which the first installation made"
key_exists "$record" && fail "uninstall A left $record"

note "installing A and B, uninstalling A, then B"
# ---- 2b. install A and B, uninstall A, then B
run "$setup" /S "/HALCONROOT=$a_win" "/SDKPATH=$sdk_win" /LANGUAGE=English >"$work/run.txt" ||
  fail "installing A again failed: $(cat "$work/run.txt")"
run "$setup" /S "/HALCONROOT=$b_win" "/SDKPATH=$(winpath "$work/empty-sdk")" /LANGUAGE=Chinese /TOOLS=no \
  >"$work/run.txt" || fail "installing B again failed: $(cat "$work/run.txt")"
expect_installed "$halcon_a" without-tools "order 2, install A"
expect_installed "$halcon_b" without-tools "order 2, install B"
expect_entry "$entry1" "$halcon_a" "order 2, A's entry"
expect_entry "$entry2" "$halcon_b" "order 2, B's entry"
expect_machine Talbrix "$(winpath "$work/empty-sdk")" Chinese Chinese "order 2, install B"
uninstall "$halcon_a" "$work/uninstall-a2.log"
expect_removed "$halcon_a" "order 2, uninstall A"
key_exists "$entry1" && fail "order 2: uninstall A left its entry"
expect_entry "$entry2" "$halcon_b" "order 2, uninstall A, B's entry"
expect_installed "$halcon_b" without-tools "order 2, uninstall A, B's files"
expect_machine Talbrix "$(winpath "$work/empty-sdk")" Chinese Chinese "order 2, uninstall A (B's values stay)"
uninstall "$halcon_b" "$work/uninstall-b2.log"
expect_removed "$halcon_b" "order 2, uninstall B (last)"
key_exists "$entry2" && fail "order 2: uninstall B left its entry"
expect_machine Talbrix "" "" TradChinese "order 2, uninstall B (last: the machine's values back)"
key_exists "$x64" && fail "order 2: uninstall B left $x64"
key_exists "$record" && fail "order 2: uninstall B left $record"

note "a trial in one run"
# ---- 3. a trial in one run, on the clean machine: the tools and nothing else
run "$setup" /S "/HALCONROOT=$a_win" /TOOLS=yes "/LOG=$(winpath "$work/trial.log")" >"$work/run.txt" ||
  fail "the trial install failed: $(cat "$work/run.txt" "$work/trial.log")"
expect_machine Talbrix "$a_win\\simulator\\$arch" English TradChinese "trial"
expect_tbacq "$halcon_a" "trial"

# A file that cannot be removed (tbacq still running a script it reads from
# its standard input): the uninstall fails (2), the installation stays
# registered, and a repair puts the files back.
mkfifo "$work/script-in"
"$wine" "$(winpath "$halcon_a/simulator/$arch/tbacq.exe")" script - <"$work/script-in" >"$work/busy.txt" 2>&1 &
busy_pid=$!
exec 7>"$work/script-in"  # the script's input, kept open
echo list >&7
for _ in $(seq 200); do
  grep -q '^TB-U130C' "$work/busy.txt" && break
  kill -0 "$busy_pid" 2>/dev/null || fail "tbacq ended before the uninstall: $(cat "$work/busy.txt")"
  sleep 0.1
done
grep -q '^TB-U130C' "$work/busy.txt" || fail "tbacq did not start: $(cat "$work/busy.txt")"
status=0
run "$halcon_a/uninstall-hAcqTalbrix.exe" /S "/LOG=$(winpath "$work/uninstall-busy.log")" >"$work/run.txt" || status=$?
exec 7>&-
wait "$busy_pid" || true
((status == 2)) || fail "the uninstall with tbacq running exited $status, not 2: $(cat "$work/uninstall-busy.log")"
grep -q "error: cannot remove .*tbacq.exe" "$work/uninstall-busy.log" ||
  fail "the failed uninstall does not say why: $(cat "$work/uninstall-busy.log")"
expect_entry "$entry1" "$halcon_a" "the failed uninstall"
[[ -f $halcon_a/uninstall-hAcqTalbrix.exe ]] || fail "the failed uninstall removed the uninstaller"
expect_machine Talbrix "$a_win\\simulator\\$arch" English TradChinese "the failed uninstall"
run "$setup" /S "/HALCONROOT=$a_win" >"$work/run.txt" || fail "the repair failed: $(cat "$work/run.txt")"
expect_installed "$halcon_a" with-tools "the repair after the failed uninstall"
expect_tbacq "$halcon_a" "the repair after the failed uninstall"

note "installing again"
# ---- 4. again, over an older version: files replaced, the tools kept; then
# without them: they go
echo "older version" >"$halcon_a/bin/$arch/hAcqTalbrix.dll"
run reg add "$entry1" /v DisplayVersion /t REG_SZ /d 10.9.0 /f >/dev/null
run "$setup" /S "/HALCONROOT=$a_win" "/SDKPATH=$(winpath "$work/empty-sdk")" /LANGUAGE=English \
  "/LOG=$(winpath "$work/again.log")" >"$work/run.txt" || fail "installing again failed: $(cat "$work/run.txt" "$work/again.log")"
expect_installed "$halcon_a" with-tools "install again"
grep -q "10.9.0 is installed" "$work/again.log" || fail "installing again did not note the older version"
grep -q "warning: .*has no TBCAMSDK_X64.dll" "$work/again.log" || fail "no warning for an SDK folder without the SDK"
expect_entry "$entry1" "$halcon_a" "install again"
key_exists "$entry2" && fail "installing again made a second entry"
expect_machine Talbrix "$(winpath "$work/empty-sdk")" English English "install again"

run "$setup" /S "/HALCONROOT=$a_win" /TOOLS=no >"$work/run.txt" || fail "installing without the tools failed"
expect_installed "$halcon_a" without-tools "install again without the tools"
expect_value "$entry1" ToolComponent 0x0 "install again without the tools"

note "refused runs"
# ---- 5. runs that cannot install or uninstall: exit 2, the reason in the log,
# nothing changed
snapshot >"$work/before.txt"
refused() {  # refused NAME REASON PROGRAM ARGUMENTS (the log named first, so that an open quote leaves it)
  local status=0
  run_line "\"$(winpath "$3")\" /S /LOG=$(winpath "$work/$1.log") $4" >"$work/run.txt" || status=$?
  ((status == 2)) || fail "$1: the run exited $status, not 2: $(cat "$work/run.txt" "$work/$1.log" 2>/dev/null)"
  grep -q "error: .*$2" "$work/$1.log" || fail "$1: the log gives no reason: $(cat "$work/$1.log")"
  snapshot | diff "$work/before.txt" - >"$work/diff.txt" || fail "$1: the run changed something: $(cat "$work/diff.txt")"
}
refused unknown-switch "Unknown switch /TOOL=yes" "$setup" "\"/HALCONROOT=$a_win\" /TOOL=yes"
refused empty-root "/HALCONROOT= needs a value" "$setup" "/HALCONROOT= \"/SDKPATH=$sdk_win\""
refused relative-root "/HALCONROOT= needs a full path" "$setup" "/HALCONROOT=HALCON \"/SDKPATH=$sdk_win\""
refused open-quote "quote that is not closed" "$setup" "/HALCONROOT=\"$a_win /TOOLS=yes"
refused language "Unknown language /LANGUAGE=klingon" "$setup" "\"/HALCONROOT=$a_win\" /LANGUAGE=klingon"
refused tools "Unknown value /TOOLS=maybe" "$setup" "\"/HALCONROOT=$a_win\" /TOOLS=maybe"
refused not-halcon "has no bin.$arch folder" "$setup" "\"/HALCONROOT=$(winpath "$work/not-halcon")\" \"/SDKPATH=$sdk_win\""
refused no-sdk "SDK folder .* does not exist" "$setup" "\"/HALCONROOT=$a_win\" \"/SDKPATH=$(winpath "$work/no such sdk")\""
refused sim-without-tools "choose the tools too" "$setup" "/HALCONROOT=\"$b_win\" /SDKPATH=\"$b_sim\" /TOOLS=no"
refused uninstall-switch "Unknown switch /KEEP" "$halcon_a/uninstall-hAcqTalbrix.exe" "/KEEP"

uninstall "$halcon_a" "$work/uninstall-last.log"
expect_removed "$halcon_a" "the last uninstall"
expect_machine Talbrix "" "" TradChinese "the last uninstall"
for key in "$entry1" "$entry2" "$record" "$x64"; do
  key_exists "$key" && fail "the last uninstall left $key"
done
# ---- 6. over the previous release: its one entry holds the record of the
# machine's values, and it put generic names into HALCON's folders
note "installing over the previous release"
run reg add "$settings" /v Language /t REG_SZ /d Chinese /f >/dev/null
run reg add "$x64" /v SdkPath /t REG_SZ /d "$sdk_win" /f >/dev/null
run reg add "$x64" /v Language /t REG_SZ /d Chinese /f >/dev/null
for pair in "InstallLocation REG_SZ $a_win" "DisplayVersion REG_SZ 10.9.0" "ToolComponent REG_DWORD 0" \
  "HadPreviousCompany REG_DWORD 1" "PreviousCompany REG_SZ Talbrix" "HadPreviousSdkPath REG_DWORD 0" \
  "HadPreviousX64Language REG_DWORD 0" "HadPreviousLanguage REG_DWORD 1" "PreviousLanguage REG_SZ TradChinese" \
  "CreatedKeyCamera REG_DWORD 0" "CreatedKeyMaker REG_DWORD 0" "CreatedKeyX64 REG_DWORD 1" "CreatedKeySettings REG_DWORD 0"; do
  read -r name type data <<<"$pair"
  run reg add "$entry1" /v "$name" /t "$type" /d "$data" /f >/dev/null || fail "reg add $name failed"
done
legacy="README.txt doc/halcon-interface.html doc/halcon-interface.md doc/parameters.html doc/parameters.md doc/registry.html doc/registry.md"
for file in $legacy; do echo "previous release" >"$halcon_a/$file"; done
run "$setup" /S "/HALCONROOT=$a_win" >"$work/run.txt" || fail "installing over the previous release failed: $(cat "$work/run.txt")"
for file in $legacy; do [[ ! -e $halcon_a/$file ]] || fail "installing over the previous release left its $file"; done
expect_installed "$halcon_a" without-tools "over the previous release"
expect_entry "$entry1" "$halcon_a" "over the previous release"
expect_machine Talbrix "$sdk_win" Chinese Chinese "over the previous release"
[[ -z $(value "$entry1" HadPreviousLanguage) ]] || fail "the previous release's record stayed in the entry"
expect_value "$record" PreviousLanguage TradChinese "over the previous release: the record moved"
uninstall "$halcon_a" "$work/uninstall-previous.log"
expect_removed "$halcon_a" "uninstall after the previous release"
expect_machine Talbrix "" "" TradChinese "uninstall after the previous release (its record)"
for key in "$entry1" "$record" "$x64"; do
  key_exists "$key" && fail "the uninstall after the previous release left $key"
done

echo "installer-under-wine: two HALCON folders installed (every file, entry and value), uninstalled in both" \
  "orders (returning when done), a trial in one run, installed again and without the tools, 10 refused runs" \
  "that changed nothing, a refused uninstall while tbacq ran, over the previous release; tbacq found its module and grabbed beside a decoy halcon.dll"
