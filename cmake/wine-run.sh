#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, headless, in a fresh
# Wine prefix of its own, so that tests running side by side never share a
# registry. The prefix is a hard-linked copy of a template prefix that is made
# once (wineboot) and cached; the registry files are copied, not linked, since
# Wine rewrites them.
#
#   wine-run.sh [--cache DIR] PROGRAM [ARGS...]
#   wine-run.sh --end PREFIX    ends the server and programs of a prefix that a
#                               test made from the template and used itself
#
# DIR defaults to $TB_WINE_CACHE, else "wine" beside the program's directory.
# Exits with the program's status, or with 125 when Wine cannot run here (it is
# missing, or wineboot cannot make a prefix): not 77, which a test program
# answers when it skips a test.
# TB_WINE_KEEP=1 keeps the run's prefix for inspection.
set -uo pipefail

readonly wine_cannot_run=125

wineserver_bin="$(command -v wineserver || true)"
[[ -n "$wineserver_bin" ]] || wineserver_bin=/usr/lib/wine/wineserver64

# Wine keeps a prefix's server socket under a directory of its own in /tmp,
# made on the prefix's first start and named in the prefix's file "wineserver";
# inside it the server is found by the prefix's device and inode. Every run
# prefix must make its own: one copied from the template would put the servers
# of all prefixes into one directory, where a new prefix that reuses the inode
# of one just removed meets that prefix's dying server, and Wine then sets the
# new prefix up again from scratch (wineboot) with processes that outlive the
# run and keep its output open.
server_dir_of() {
  local name
  name="$(cat "$1/wineserver" 2>/dev/null)" || return 1
  [[ "$name" =~ ^wine-[A-Za-z0-9]+$ ]] || return 1
  echo "${TMPDIR:-/tmp}/$name"
}
remove_server_dir() {
  local dir
  dir="$(server_dir_of "$1")" && rm -rf "$dir"
  rm -f "$1/wineserver"
}
# Ends a prefix's server and programs, and removes its server directory.
end_server() {
  WINEPREFIX="$1" "$wineserver_bin" -k
  WINEPREFIX="$1" "$wineserver_bin" -w
  remove_server_dir "$1"
}

if [[ "${1:-}" == "--end" ]]; then
  (($# == 2)) || { echo "usage: wine-run.sh --end PREFIX" >&2; exit 2; }
  end_server "$2" >/dev/null 2>&1
  exit 0
fi

cache=""
if [[ "${1:-}" == "--cache" ]]; then
  cache="$2"
  shift 2
fi
if (($# < 1)); then
  echo "usage: wine-run.sh [--cache DIR] PROGRAM [ARGS...] | --end PREFIX" >&2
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
  echo "wine-run.sh: Wine cannot run here: wine is not installed" >&2
  exit "$wine_cannot_run"
fi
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
    remove_server_dir "$template"
    touch "$template/.tb-ready"
  fi
  rm -f "$template/wineserver"  # one made before this was removed here
) 9>"$cache/template.lock"
if (($? != 0)); then
  echo "wine-run.sh: Wine cannot run here: wineboot could not make a prefix (see $cache/wineboot.log)" >&2
  exit "$wine_cannot_run"
fi

# Prefixes of runs that were killed (a test timing out) are swept after a while,
# their server and programs ended first.
find "$cache/runs" -mindepth 1 -maxdepth 1 -name 'prefix.*' -mmin +60 2>/dev/null | while read -r stale; do
  end_server "$stale" >/dev/null 2>&1
  rm -rf "$stale"
done

# The prefix's server and services are ended and the prefix removed after the
# program has finished, without holding up the caller (ending them takes
# longer than most test programs run).
prefix=""
end_prefix() {
  [[ -n "$prefix" ]] || return 0
  rm -f "$prefix.out" "$prefix.err" "$prefix.status"
  if [[ "${TB_WINE_KEEP:-0}" == 1 ]]; then
    WINEPREFIX="$prefix" "$wineserver_bin" -k >/dev/null 2>&1
  else
    (end_server "$prefix"; rm -rf "$prefix") </dev/null >/dev/null 2>&1 &
    disown
  fi
  prefix=""
}
trap end_prefix EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# A fresh prefix: a copy of the template, with its server and services started.
make_prefix() {
  prefix="$(mktemp -d "$cache/runs/prefix.XXXXXX")" || exit 2
  # Hard links make the copy instant; where the file system has none, copy.
  cp -al "$template/." "$prefix/" 2>/dev/null || cp -a "$template/." "$prefix/" || exit 2
  for hive in "$template"/*.reg; do
    rm -f "$prefix/$(basename "$hive")"
    cp "$hive" "$prefix/"
  done
  # Start the server and services with their output elsewhere: they outlive
  # the program, and must not hold the caller's pipes open meanwhile.
  WINEPREFIX="$prefix" "$wine_bin" cmd.exe /c exit 0 </dev/null >/dev/null 2>&1
}

# Runs the program in the prefix. Its standard output and error pass through
# unchanged and are copied beside the prefix, so that a start that printed
# nothing can be told from a program that failed.
# Once the program has ended, the prefix's server ends every process left in
# it, so that none can hold the output open and the caller waiting.
run_program() {
  {
    {
      WINEPREFIX="$prefix" "$wine_bin" "$program" "$@" 3>&-
      echo $? >"$prefix.status"
      WINEPREFIX="$prefix" "$wineserver_bin" -k >/dev/null 2>&1 3>&-
    } 2>&1 1>&3 3>&- |
      tee "$prefix.err" >&2
  } 3>&1 | tee "$prefix.out"
}

# A Wine start dies now and then on a loaded machine before the program runs
# (a failure with no output at all, seen about once in a few hundred starts):
# such a start is tried again in a new prefix, up to three starts in all. A
# program that fails for its own reasons prints something and is not run again.
for start in 1 2 3; do
  make_prefix
  run_program "$@"
  status=$(cat "$prefix.status" 2>/dev/null || echo 1)
  if ((status == 0)) || [[ -s "$prefix.out" || -s "$prefix.err" ]] || ((start == 3)); then
    break
  fi
  echo "wine-run.sh: the Wine start died without output (status $status), starting again" >&2
  end_prefix
done
exit "$status"
