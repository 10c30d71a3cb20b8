#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, headless, in a fresh
# Wine prefix of its own, so that tests running side by side never share a
# registry. The prefix is a hard-linked copy of a template prefix that is made
# once (wineboot) and cached; the registry files are copied, not linked, since
# Wine rewrites them.
#
#   wine-run.sh [--cache DIR] PROGRAM [ARGS...]
#
# DIR defaults to $TB_WINE_CACHE, else "wine" beside the program's directory.
# Exits 77 (the test suites' skip code) when Wine is missing or cannot start.
# TB_WINE_KEEP=1 keeps the run's prefix for inspection.
set -uo pipefail

cache=""
if [[ "${1:-}" == "--cache" ]]; then
  cache="$2"
  shift 2
fi
if (($# < 1)); then
  echo "usage: wine-run.sh [--cache DIR] PROGRAM [ARGS...]" >&2
  exit 2
fi
program="$1"
shift
[[ -n "$cache" ]] || cache="${TB_WINE_CACHE:-$(dirname "$program")/../wine}"
mkdir -p "$cache/runs" || exit 2
cache="$(cd "$cache" && pwd)"  # Wine wants an absolute prefix path

wine_bin="$(command -v wine64 || command -v wine || true)"
if [[ -z "$wine_bin" && -x /usr/lib/wine/wine64 ]]; then wine_bin=/usr/lib/wine/wine64; fi
if [[ -z "$wine_bin" ]]; then
  echo "wine-run.sh: skipped: wine is not installed" >&2
  exit 77
fi
wineserver_bin="$(command -v wineserver || true)"
[[ -n "$wineserver_bin" ]] || wineserver_bin=/usr/lib/wine/wineserver64

# Headless and quiet: no display, no debug channels, and no offer to install
# Mono or Gecko (which would need a window).
unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG="${TB_WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"

template="$cache/template"
(
  flock 9
  if [[ ! -f "$template/.tb-ready" ]]; then
    rm -rf "$template"
    mkdir -p "$template"
    if ! WINEPREFIX="$template" "$wine_bin" wineboot --init >"$cache/wineboot.log" 2>&1; then
      exit 1
    fi
    # The server writes the registry files when it ends.
    WINEPREFIX="$template" "$wineserver_bin" -w
    [[ -f "$template/system.reg" ]] || exit 1
    touch "$template/.tb-ready"
  fi
) 9>"$cache/template.lock"
if (($? != 0)); then
  echo "wine-run.sh: skipped: wineboot could not make a prefix (see $cache/wineboot.log)" >&2
  exit 77
fi

# Prefixes of runs that were killed (a test timing out) are swept after a while,
# their server and programs ended first.
find "$cache/runs" -mindepth 1 -maxdepth 1 -name 'prefix.*' -mmin +60 2>/dev/null | while read -r stale; do
  WINEPREFIX="$stale" "$wineserver_bin" -k >/dev/null 2>&1
  rm -rf "$stale"
done

prefix="$(mktemp -d "$cache/runs/prefix.XXXXXX")" || exit 2
# The prefix's server and services are ended and the prefix removed after the
# program has finished, without holding up the caller (ending them takes
# longer than most test programs run).
cleanup() {
  if [[ "${TB_WINE_KEEP:-0}" == 1 ]]; then
    WINEPREFIX="$prefix" "$wineserver_bin" -k >/dev/null 2>&1
    return
  fi
  (WINEPREFIX="$prefix" "$wineserver_bin" -k; rm -rf "$prefix") </dev/null >/dev/null 2>&1 &
  disown
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
# Hard links make the copy instant; where the file system has none, copy.
cp -al "$template/." "$prefix/" 2>/dev/null || cp -a "$template/." "$prefix/" || exit 2
for hive in "$template"/*.reg; do
  rm -f "$prefix/$(basename "$hive")"
  cp "$hive" "$prefix/"
done

export WINEPREFIX="$prefix"
# Start the prefix's server and services with their output elsewhere: they
# outlive the program, and must not hold the caller's pipes open meanwhile.
"$wine_bin" cmd.exe /c exit 0 </dev/null >/dev/null 2>&1
"$wine_bin" "$program" "$@"
status=$?
exit $status
