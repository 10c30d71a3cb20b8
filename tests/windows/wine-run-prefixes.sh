#!/usr/bin/env bash
# cmake/wine-run.sh gives every run a Wine server of its own: two runs made
# from one template name two different server directories, the template names
# none, a run's prefix, server and server directory are gone once it has
# ended, and a run ends when its program does, whatever that left running. A server directory shared between prefixes lets a new prefix that
# reuses a removed one's inode meet that prefix's dying server; Wine then sets
# the prefix up again with wineboot, whose processes outlive the run, keep its
# output open and hold up the test that ran in it until it times out.
#   wine-run-prefixes.sh BUILD_DIR       (build/windows)
# Exits 125, as cmake/wine-run.sh does, when Wine cannot run here.
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
runner=$source_dir/cmake/wine-run.sh
fail() { echo "wine-run-prefixes: $*" >&2; exit 1; }
source "$source_dir/tests/windows/wine-prefix.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/wine-run-prefixes.XXXXXX")
shared_cache=${TB_WINE_CACHE:-$build/wine}
cache=$work/cache
server_dir() { echo "${TMPDIR:-/tmp}/$(cat "$1/wineserver")"; }
ending() {
  for kept in "$cache"/runs/prefix.*/; do
    [[ -d $kept ]] && "$runner" --end "$kept"
  done
  rm -rf "$work"
}
trap ending EXIT

wine_probe wine-run-prefixes "$shared_cache" "$work/probe.txt"
[[ ! -e $shared_cache/template/wineserver ]] || fail "the template names a server directory"

# A cache of this test's own, so that the kept prefixes are its own.
mkdir -p "$cache/template"
cp -a "$shared_cache/template/." "$cache/template/"

# Two kept runs: each names a server directory of its own, which exists.
TB_WINE_KEEP=1 "$runner" --cache "$cache" cmd.exe /c exit 0 || fail "a first kept run failed"
TB_WINE_KEEP=1 "$runner" --cache "$cache" cmd.exe /c exit 0 || fail "a second kept run failed"
mapfile -t kept < <(find "$cache/runs" -mindepth 1 -maxdepth 1 -type d -name 'prefix.*' | sort)
((${#kept[@]} == 2)) || fail "expected the two kept prefixes, found ${#kept[@]}"
for prefix in "${kept[@]}"; do
  [[ -f $prefix/wineserver ]] || fail "$prefix names no server directory"
  [[ -d $(server_dir "$prefix") ]] || fail "$prefix names $(server_dir "$prefix"), which does not exist"
done
first=$(server_dir "${kept[0]}")
second=$(server_dir "${kept[1]}")
[[ $first != "$second" ]] || fail "both runs used the server directory $first"

# A run that is not kept: its prefix and server directory are removed soon after.
before=$(find "${TMPDIR:-/tmp}" -mindepth 1 -maxdepth 1 -name 'wine-*' 2>/dev/null | sort)
"$runner" --cache "$cache" cmd.exe /c exit 0 || fail "a run failed"
for _ in $(seq 100); do
  left=$(find "$cache/runs" -mindepth 1 -maxdepth 1 -type d -name 'prefix.*' | grep -vxF -f <(printf '%s\n' "${kept[@]}") || true)
  made=$(comm -13 <(echo "$before") <(find "${TMPDIR:-/tmp}" -mindepth 1 -maxdepth 1 -name 'wine-*' 2>/dev/null | sort))
  [[ -n $left || -n $made ]] || break
  sleep 0.2
done
[[ -z $left ]] || fail "the run's prefix was not removed: $left"
[[ -z $made ]] || fail "the run's server directory was not removed: $made"

# A program that leaves a process behind on its output (here one that would
# run for 60 s): the run ends with the program, not with what it left.
started=$SECONDS
"$runner" --cache "$cache" cmd.exe /c "start /b ping -n 60 127.0.0.1 & echo started" >"$work/left.txt" ||
  fail "a run leaving a process behind failed"
((SECONDS - started < 20)) || fail "a run waited $((SECONDS - started)) s for a process the program left behind"
grep -q started "$work/left.txt" || fail "the program's output was lost: $(cat "$work/left.txt")"

echo "wine-run-prefixes: two runs, two server directories; the template names none;" \
  "a run's prefix and server directory removed after it ended; a run ends with its program"
