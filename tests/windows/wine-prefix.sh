# Sourced by the tests that run Wine themselves, in a prefix of their own made
# from the template prefix of cmake/wine-run.sh, rather than one program a run
# through the runner.
#   wine_probe NAME CACHE LOG     one throwaway run of the runner, which makes (or
#                                 reuses) the template in CACHE and tells whether
#                                 Wine runs here: exits 125 when it cannot, and
#                                 fails (exit 1) when Wine does not start; the
#                                 runner's output goes to LOG
#   wine_own_prefix PREFIX CACHE  PREFIX a copy of CACHE's template; WINEPREFIX
#                                 and Wine's headless, quiet settings exported,
#                                 $wine the Wine program
#   wine_end_prefix PREFIX        ends PREFIX's server and programs, if it exists
#   winpath PATH                  the Windows name of a path (Z:\...)
wine_runner="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../cmake" && pwd)/wine-run.sh"

wine_probe() {
  local name=$1 cache=$2 log=$3 status=0
  "$wine_runner" --cache "$cache" cmd.exe /c exit 0 >"$log" 2>&1 || status=$?
  if ((status == 125)); then
    echo "$name: Wine cannot run here"
    cat "$log"
    exit 125
  fi
  ((status == 0)) || { echo "$name: Wine does not start ($status): $(cat "$log")" >&2; exit 1; }
}

wine_own_prefix() {
  local prefix=$1 cache=$2
  cp -a "$cache/template/." "$prefix/"
  rm -f "$prefix/.tb-ready"
  export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  wine=$(command -v wine64 || command -v wine)
}

wine_end_prefix() {
  if [[ -d $1 ]]; then "$wine_runner" --end "$1" || true; fi
}

winpath() { echo "Z:${1//\//\\}"; }
