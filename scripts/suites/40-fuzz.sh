# Every fuzz target for a short bounded time (clang, libFuzzer, ASan + UBSan).
set -euo pipefail
./scripts/fuzz "${TB_FUZZ_SECONDS:-12}"
