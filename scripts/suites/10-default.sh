# Default build (RelWithDebInfo, warnings as errors) and its whole test suite.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
source scripts/lib/jobs.sh
./scripts/deps.sh base browser
cmake --preset default >/dev/null
cmake --build --preset default -j "$TB_JOBS"
ctest --preset default -j "$TB_JOBS"
