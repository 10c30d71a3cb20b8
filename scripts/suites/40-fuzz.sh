# Every fuzz target for a short bounded time (clang, libFuzzer, ASan + UBSan).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
source scripts/lib/jobs.sh
./scripts/deps.sh base fuzz
./scripts/fuzz "${TB_FUZZ_SECONDS:-12}"
