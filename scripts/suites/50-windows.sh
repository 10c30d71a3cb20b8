# The Windows form: cross-build the DLLs and programs with MinGW-w64 and run
# their test suite under Wine (each test in a fresh Wine prefix of its own).
# Skips, with a message, where MinGW-w64 or Wine cannot be used.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
source scripts/lib/jobs.sh
./scripts/deps.sh base windows

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1; then
  echo "windows suite skipped: x86_64-w64-mingw32-g++-posix is not installed (scripts/deps.sh windows)"
  exit 0
fi

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$TB_JOBS"

# One throwaway run makes (or reuses) the cached template prefix and tells
# whether Wine runs here at all: cmake/wine-run.sh exits 125 when it cannot.
set +e
probe_output="$(cmake/wine-run.sh --cache build/windows/wine build/windows/bin/windows_test.exe \
  --gtest_list_tests 2>&1)"
probe_status=$?
set -e
if ((probe_status == 125)); then
  echo "windows suite skipped: Wine cannot run the Windows programs here"
  echo "$probe_output" | tail -5
  exit 0
fi
if ((probe_status != 0)) || ! grep -q WindowsLoadTest <<<"$probe_output"; then
  echo "windows suite: the test program does not run under Wine (status $probe_status)"
  echo "$probe_output" | tail -20
  exit 1
fi

# Left out under Wine, with the reason:
#  - TbacqCli.*: the tool's command-line tests give tbacq a registry *file*
#    (--registry, --language, talbrix-sim.reg beside the tool), which only the
#    POSIX module reads; on Windows the tool uses the machine's registry and its
#    standard output ends lines with CR LF. The tool's unit tests do run.
#  - TbacqRecord.*: the same, and a recording replays only where the simulator
#    reads PNG files (libpng), which the cross build has not.
excluded='^Tbacq(Cli|Record)\.'
# Every test runs its own Wine server and services: at most 8 side by side.
jobs="$TB_JOBS"
((jobs <= 8)) || jobs=8
# A Wine start that dies before the program runs is started again by
# cmake/wine-run.sh itself; a test that fails, fails.
ctest --preset windows -j "$jobs" -E "$excluded"
# tbacq.exe's texts on a console and redirected, in both Chinese languages.
bash tests/windows/console-text.sh build/windows
