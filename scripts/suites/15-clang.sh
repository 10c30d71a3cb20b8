# The same tree built with clang (warnings as errors) and its whole test suite.
set -euo pipefail
cmake --preset clang >/dev/null
cmake --build --preset clang -j "${TB_JOBS:-4}"
ctest --preset clang -j "${TB_JOBS:-4}"
