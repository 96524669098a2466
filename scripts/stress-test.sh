#!/usr/bin/env bash
# Runs the whole built suite again and again, shuffled, as on a small loaded
# machine: pinned to two cores with two busy loops beside it on the same
# cores. Stops at the first run that fails and says how many passed in a
# row before it. Build first (bash scripts/test.sh, or scripts/build.sh with
# -DKTVR_BUILD_TESTS=ON).
# Usage: scripts/stress-test.sh [RUNS] [CORES]   (10 runs on cores 0,1 unless told)
set -uo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10} cores=${2:-0,1}
[[ -f build/CTestTestfile.cmake ]] || { echo "stress-test: no build/ with tests; build first" >&2; exit 2; }
logs=$(mktemp -d "${TMPDIR:-/tmp}/ktvr-stress.XXXXXX")
busy=()
stop_busy() { ((${#busy[@]})) && kill "${busy[@]}" 2>/dev/null; busy=(); }
trap stop_busy EXIT
for _ in 1 2; do
  taskset -c "$cores" sh -c 'while :; do :; done' &
  busy+=($!)
done
passed=0
for ((run = 1; run <= runs; run++)); do
  started=$SECONDS
  if taskset -c "$cores" ctest --preset default --schedule-random >"$logs/run$run.log" 2>&1; then
    passed=$((passed + 1))
    echo "run $run passed in $((SECONDS - started)) s"
  else
    echo "run $run FAILED after $((SECONDS - started)) s; its log: $logs/run$run.log"
    grep -E '^\s+[0-9]+ - ' "$logs/run$run.log"
    echo "stress-test: $passed runs passed in a row before it"
    exit 1
  fi
done
echo "stress-test: $passed of $runs runs passed in a row on cores $cores under load (logs in $logs)"
