#!/usr/bin/env bash
# What every ELF file of the Linux archives asks of the machine it runs on, read
# with readelf from the files themselves: at most what manylinux_2_28 allows
# (glibc 2.28: RHEL 8, Debian 10, Ubuntu 20.04 and later):
#   - needed libraries: the policy's system libraries, the host library (for the
#     module), zlib and libpng (for the tool and the simulated SDK);
#   - symbol versions: GLIBC <= 2.28, GLIBCXX <= 3.4.24, CXXABI <= 1.3.11,
#     GCC <= 7.0.0 (and zlib's and libpng's own);
#   - a file that carries the C++ runtime inside exports none of its symbols;
#   - a file that calls the loader (dlopen, dlsym, dladdr, ...) names libdl.so.2,
#     and one that starts threads names libpthread.so.0: glibc before 2.34
#     defines those functions there only.
# With a build folder, also every program and library built there that calls the
# loader links libdl (its link line in build.ninja): a newer glibc defines the
# loader in libc and leaves libdl empty, so a link without it only fails on an
# older system.
#   check-linux-elf.sh PACKAGES_DIR [BUILD_DIR]
set -euo pipefail
packages=$(cd "$1" && pwd)
build=${2:-}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^project(hAcqTalbrix VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
failures=0
fail() { echo "check-linux-elf: $*" >&2; failures=$((failures + 1)); }

allowed_libraries=" libc.so.6 libm.so.6 libdl.so.2 librt.so.1 libpthread.so.0 libresolv.so.2 libutil.so.1 libnsl.so.1
  libgcc_s.so.1 libstdc++.so.6 ld-linux-x86-64.so.2 libhalcon.so libhalconxl.so libz.so.1 libpng16.so.16 "
loader_functions='dlopen|dlsym|dlvsym|dlclose|dlerror|dladdr|dladdr1|dlinfo|dlmopen'
thread_functions='pthread_create|pthread_join|pthread_detach|pthread_key_create|pthread_once'

# 0 when VERSION (GLIBC_2.28, GLIBCXX_3.4.21, ...) is within the policy.
within_policy() {
  local family=${1%_*} number=${1##*_} limit
  case "$family" in
    GLIBC) limit=2.28 ;;
    GLIBCXX) limit=3.4.24 ;;
    CXXABI) limit=1.3.11 ;;
    GCC) limit=7.0.0 ;;
    ZLIB | PNG16) return 0 ;;
    *) return 1 ;;
  esac
  [[ $number =~ ^[0-9.]+$ ]] || return 1
  [[ $(printf '%s\n%s\n' "$number" "$limit" | sort -V | tail -1) == "$limit" ]]
}

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked" "$unpacked.runtime"' EXIT
for archive in "hAcqTalbrix-$version-x64-linux.tar.gz" "hAcqTalbrix-$version-x64-linux-simulator.tar.gz"; do
  [[ -f $packages/$archive ]] || { fail "no archive $packages/$archive"; continue; }
  tar -xzf "$packages/$archive" -C "$unpacked"
done

# The C++ runtime's own symbols: what the build machine's libstdc++ and libgcc_s export.
for runtime in libstdc++.so.6 libgcc_s.so.1; do
  nm -D --defined-only "$(c++ -print-file-name=$runtime)" | awk '{print $NF}' | sed 's/@.*//'
done | sort -u >"$unpacked.runtime"
[[ -s $unpacked.runtime ]] || fail "cannot read the C++ runtime's symbols"
checked=0
while IFS= read -r -d '' file; do
  [[ $(head -c 4 "$file" | od -An -c | tr -d ' ') == 177ELF ]] || continue
  name=${file#"$unpacked"/}
  checked=$((checked + 1))
  needed=$(readelf -dW "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  for library in $needed; do
    [[ $allowed_libraries == *" $library "* ]] || fail "$name needs $library, which the policy does not have"
  done
  for need in $(readelf -VW "$file" | sed -n 's/.*Name: \([A-Za-z0-9_.]*\).*Flags.*/\1/p' | sort -u); do
    within_policy "$need" || fail "$name needs symbol version $need"
  done
  undefined=$(nm -D --undefined-only "$file" | awk '{print $NF}' | sed 's/@.*//')
  if grep -qwE "$loader_functions" <<<"$undefined" && ! grep -qx libdl.so.2 <<<"$needed"; then
    fail "$name calls the loader ($(grep -owE "$loader_functions" <<<"$undefined" | sort -u | tr '\n' ' ')) but does not name libdl.so.2"
  fi
  if grep -qwE "$thread_functions" <<<"$undefined" && ! grep -qx libpthread.so.0 <<<"$needed"; then
    fail "$name starts threads but does not name libpthread.so.0"
  fi
  if ! grep -qx libstdc++.so.6 <<<"$needed"; then
    # The C++ runtime inside: none of its own (strong) symbols may leave the
    # file. Weak ones are template instances the file's own code made.
    exported=$(nm -D --defined-only "$file" | awk '$2 !~ /^[WwVv]$/ {print $NF}' | sed 's/@.*//' | sort -u |
      comm -12 - "$unpacked.runtime" || true)
    [[ -z $exported ]] || fail "$name exports the C++ runtime it carries: $(head -3 <<<"$exported" | tr '\n' ' ')..."
  fi
done < <(find "$unpacked" -type f -print0)
((checked >= 6)) || fail "only $checked ELF files in the Linux archives"

if [[ -n $build ]]; then
  build=$(cd "$build" && pwd)
  [[ -f $build/build.ninja ]] || fail "no build.ninja in $build"
  while IFS= read -r -d '' file; do
    [[ $(head -c 4 "$file" | od -An -c | tr -d ' ') == 177ELF ]] || continue
    nm -D --undefined-only "$file" 2>/dev/null | awk '{print $NF}' | sed 's/@.*//' | grep -qwE "$loader_functions" || continue
    output=${file#"$build"/}
    # The link step of that file and its variables, up to the next empty line.
    link=$(awk -v target="build $output" 'index($0, target " ") == 1 || index($0, target ":") == 1 {on = 1} on && /^$/ {exit} on' "$build/build.ninja")
    [[ -n $link ]] || { fail "no link step of $output in build.ninja"; continue; }
    grep -qE '(^|[ /:])(-ldl|-l:libdl\.so\.2|libdl\.(so|a))( |$)' <<<"$link" ||
      fail "$output calls the loader but its link does not name libdl: it fails to link on glibc before 2.34"
  done < <(find "$build/bin" -maxdepth 1 -type f -print0)
fi

if ((failures)); then
  echo "check-linux-elf: $failures failure(s)" >&2
  exit 1
fi
echo "check-linux-elf: $checked ELF files of the Linux archives within manylinux_2_28${build:+; every loader call in $build links libdl}"
