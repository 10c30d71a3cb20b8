# Valgrind memcheck of the integration suites (open, grab, parameters,
# reliability) from the default build: no memory error and no definite leak.
# The programs run side by side, TB_JOBS at a time; each log is kept in
# build/default/valgrind/.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
source scripts/lib/jobs.sh
./scripts/deps.sh base
cmake --preset default >/dev/null
cmake --build --preset default -j "$TB_JOBS"

bin=build/default/bin
logs=build/default/valgrind
mkdir -p "$logs"
programs=(open_tests grab_entries params_module reliability_host_faults reliability_sdk_faults
          reliability_load_soak reliability_bad_input)
for program in "${programs[@]}"; do
  [[ -x $bin/$program ]] || { echo "valgrind: $bin/$program is missing" >&2; exit 1; }
done

run_one() {
  local program=$1
  if valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite --num-callers=30 \
       --suppressions=tests/reliability/valgrind.supp "$bin/$program" >"$logs/$program.log" 2>&1; then
    echo "valgrind $program: clean"
  else
    echo "valgrind $program: FAILED, see $logs/$program.log"
    grep -E "^==[0-9]+== (Invalid|Conditional|Use of|Syscall|Mismatched|.*definitely lost)" "$logs/$program.log" | head -20
    return 1
  fi
}
export -f run_one
export bin logs
printf '%s\n' "${programs[@]}" | xargs -P "$TB_JOBS" -I{} bash -c 'run_one {}'
