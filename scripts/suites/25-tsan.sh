# ThreadSanitizer build of the module, the stand-ins and the programs that run
# them on several threads: the concurrency stress test, the simulator's own
# tests (streaming, faults, call log; the single-threaded processing cases are
# left out, they only take long) and the grab entries against streaming
# cameras, and tbacq view with two cameras under 8 clients. Any report fails
# the suite.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
source scripts/lib/jobs.sh
./scripts/deps.sh base

programs=(concurrency_tests sim_tests grab_entries)
# The tool too, for tbacq view under load (its grab thread, parameter calls
# and serving threads).
cmake --preset tsan -DTB_BUILD_TOOLS=ON >/dev/null
cmake --build --preset tsan -j "$TB_JOBS" --target hAcqTalbrix "${programs[@]}" tbacq

bin=build/tsan/bin
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:suppressions=$PWD/tests/concurrency/tsan.supp${TSAN_OPTIONS:+:$TSAN_OPTIONS}"

# Some runtimes cannot lay out their shadow memory under the kernel's address
# randomisation (vm.mmap_rnd_bits above 28); they then stop at once with
# "unexpected memory mapping". Such a machine runs the programs without it.
run=()
if ! probe="$("$bin/concurrency_tests" --gtest_list_tests 2>&1)"; then
  if grep -q "unexpected memory mapping" <<<"$probe" && command -v setarch >/dev/null; then
    echo "tsan: running without address randomisation (setarch -R)"
    run=(setarch "$(uname -m)" -R)
  else
    echo "tsan: the test program does not start:"
    echo "$probe" | tail -20
    exit 1
  fi
fi

declare -A filter=([sim_tests]="--gtest_filter=-*ProcessingTest*")
status=0
for program in "${programs[@]}"; do
  log="build/tsan/$program.log"
  if "${run[@]}" "$bin/$program" ${filter[$program]:-} >"$log" 2>&1; then
    echo "tsan $program: clean ($(grep -E '^\[  PASSED  \]' "$log" | head -1))"
  else
    echo "tsan $program: FAILED, see $log"
    grep -E -A12 "WARNING: ThreadSanitizer|\[  FAILED  \]" "$log" | head -40
    status=1
  fi
done
# tbacq view: 8 clients for 10 s fetching frames and live images and setting
# parameters on two cameras, then every endpoint with two cameras at once, the
# refused and the hostile requests, clients waiting on two cameras in a long
# grab and the stop, the code view, and recordings (the camera threads feeding
# the recordings' writers).
for part in load api security hostile stall codeview record; do
  log="build/tsan/tbacq_view_$part.log"
  if "${run[@]}" python3 tests/tool/view_api_test.py --tbacq "$bin/tbacq" "$part" >"$log" 2>&1; then
    echo "tsan tbacq view $part: clean"
  else
    echo "tsan tbacq view $part: FAILED, see $log"
    grep -E -A12 "WARNING: ThreadSanitizer|FAILED" "$log" | head -40
    status=1
  fi
done
exit "$status"
