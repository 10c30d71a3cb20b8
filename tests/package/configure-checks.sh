#!/usr/bin/env bash
# What the release's build needs is checked when CMake configures, not later
# when it installs or packs: a configuration without cmark-gfm (which makes the
# HTML pages) stops at once and names the package to install.
#   configure-checks.sh
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "configure-checks: $*" >&2; exit 1; }
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
if cmake -S "$source_dir" -B "$build" -G Ninja -DBUILD_TESTING=OFF -DTB_BUILD_TOOLS=OFF \
  -DTB_CMARK="$build/no-such-cmark-gfm" >"$build/configure.txt" 2>&1; then
  fail "the configuration went through without cmark-gfm: $(tail -5 "$build/configure.txt")"
fi
tr -s ' \n' ' ' <"$build/configure.txt" | grep -q "cmark-gfm not found.*scripts/deps.sh base" ||
  fail "the configuration failed, but not for cmark-gfm: $(tail -10 "$build/configure.txt")"
echo "configure-checks: a configuration without cmark-gfm stops and says what to install"
