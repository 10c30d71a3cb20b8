# The number of parallel jobs for every build, test run and side-by-side check
# of the scripts: TB_JOBS from the environment, else the number of processors.
# Sourced by the scripts (the presets name no job count, so each script passes
# -j "$TB_JOBS" itself).
TB_JOBS="${TB_JOBS:-$(nproc)}"
if ! [[ $TB_JOBS =~ ^[1-9][0-9]*$ ]]; then
  echo "TB_JOBS must be a positive number of jobs, not '$TB_JOBS'" >&2
  exit 2
fi
export TB_JOBS
