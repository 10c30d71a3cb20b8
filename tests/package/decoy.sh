# Sourced by the package tests: builds the decoy of HALCON's host library
# (decoy-halcon.c) into a HALCON-like folder, where HALCON's own lies.
#   make_decoy linux|windows DIR   -> DIR/libhalcon.so or DIR/halcon.dll
make_decoy() {
  local platform=$1 dir=$2 source
  source="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/decoy-halcon.c"
  case "$platform" in
    linux) cc -shared -fPIC -Wl,-soname,libhalcon.so -o "$dir/libhalcon.so" "$source" ;;
    windows) x86_64-w64-mingw32-gcc -shared -o "$dir/halcon.dll" "$source" ;;
    *) echo "make_decoy: linux or windows, not $platform" >&2; return 2 ;;
  esac
}
