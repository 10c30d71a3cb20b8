#!/usr/bin/env bash
# tbacq.exe's text under Wine, for both Chinese languages: the module's texts
# (the camera list's heading, in the language the machine's registry sets, and
# a catalogue description with its full-width comma) come out as characters on
# a console (Wine's console on a pseudo-terminal, which shows them in the
# terminal's UTF-8), and as UTF-8 when the output is redirected to a file.
# Also: --help does not offer the registry-file options, which cannot work
# where the module reads the system's registry, and they are refused as
# unknown (exit 2).
#   console-text.sh BUILD_DIR       (build/windows)
# Exits 125, as cmake/wine-run.sh does, when Wine cannot run here.
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "console-text: $*" >&2; exit 1; }
command -v script >/dev/null 2>&1 || fail "script (util-linux) is missing"

source "$source_dir/tests/windows/wine-prefix.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/console-text.XXXXXX")
cache=${TB_WINE_CACHE:-$build/wine}
ending() {
  wine_end_prefix "$work/prefix"
  rm -rf "$work"
}
trap ending EXIT
wine_probe console-text "$cache" "$work/probe.txt"
# A prefix of its own, used by wine directly: the runner's pipes would hide
# the console.
wine_own_prefix "$work/prefix" "$cache"
export LANG=C.UTF-8
tool=$(winpath "$build/bin/tbacq.exe")
sdk=$(winpath "$build/bin")

# On a console: Wine's console on a pseudo-terminal (script), whose output is
# the terminal's; it is wide enough for the longest line, and its control
# sequences and CR are taken away.
on_console() {
  script -qec "stty cols 400 rows 50; $(printf '%q ' "$wine" "$@")" /dev/null </dev/null |
    sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d '\r'
}
redirected() { "$wine" "$@" 2>&1 | tr -d '\r'; }

description="resolution_mod_description = 'Normal' full pixels，'BINSUM2X' sum2x2 pixels, 'BINAVR2X' average2x2 pixels"
for language in Chinese TradChinese; do
  case "$language" in
    Chinese) heading='可用的相机个数:2' ;;
    TradChinese) heading='可用的相機個數:2' ;;
  esac
  printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Industry Camera]\r\n"Company"="Talbrix"\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Talbrix\\Settings_X64]\r\n"SdkPath"="%s"\r\n"Language"="English"\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Talbrix\\Settings]\r\n"Language"="%s"\r\n' \
    "${sdk//\\/\\\\}" "$language" >"$work/talbrix.reg"
  "$wine" reg import "$(winpath "$work/talbrix.reg")" >/dev/null 2>&1 || fail "reg import failed"
  for way in on_console redirected; do
    $way "$tool" list >"$work/list.txt" 2>&1 || fail "$language, $way: tbacq list failed: $(cat "$work/list.txt")"
    grep -qxF "$heading" "$work/list.txt" ||
      fail "$language, $way: the list's heading is not '$heading': $(head -1 "$work/list.txt")"
    $way "$tool" get resolution_mod_description >"$work/get.txt" 2>&1 ||
      fail "$language, $way: tbacq get failed: $(cat "$work/get.txt")"
    grep -qxF "$description" "$work/get.txt" ||
      fail "$language, $way: the catalogue text is not '$description': $(cat "$work/get.txt")"
  done
done

redirected "$tool" --help >"$work/help.txt" || fail "tbacq --help failed: $(cat "$work/help.txt")"
grep -q -- '--module' "$work/help.txt" || fail "--help shows no --module: $(cat "$work/help.txt")"
if grep -qE -- '--registry|--language' "$work/help.txt"; then
  fail "--help offers --registry or --language, which cannot work on Windows"
fi
for option in --registry --language; do
  status=0
  redirected "$tool" "$option" x list >"$work/refused.txt" 2>&1 || status=$?
  ((status == 2)) || fail "$option was not refused as unknown (exit $status): $(cat "$work/refused.txt")"
done
echo "console-text: Chinese and TradChinese texts as characters on the console and as UTF-8 redirected;" \
  "no registry-file options on Windows"
