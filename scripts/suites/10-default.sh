# Default build (RelWithDebInfo, warnings as errors) and its whole test suite.
set -euo pipefail
cmake --preset default >/dev/null
cmake --build --preset default -j "${TB_JOBS:-4}"
ctest --preset default -j "${TB_JOBS:-4}"
