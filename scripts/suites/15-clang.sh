# The same tree built with clang (warnings as errors) and its whole test suite.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
source scripts/lib/jobs.sh
./scripts/deps.sh base
cmake --preset clang >/dev/null
cmake --build --preset clang -j "$TB_JOBS"
ctest --preset clang -j "$TB_JOBS"
