#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for
# SECONDS (default 600), two at a time, each on a copy of its seed corpus in
# tests/fuzz/corpus/. Prints the runs each target did; fails when any target
# crashed, leaked, broke one of its properties or hung. The inputs that did
# are kept in build-fuzz/fuzz-runs/<target>/.
# Usage: tests/fuzz/run_fuzzers.sh [SECONDS]
set -euo pipefail
seconds="${1:-600}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build-fuzz"
runs="$build/fuzz-runs"
targets=(fuzz_profile_file fuzz_crypt_string fuzz_stored_password fuzz_numbers fuzz_screen_message)

# The "fuzz" preset of CMakePresets.json: clang, into build-fuzz/.
(cd "$root" && cmake --preset fuzz >/dev/null && cmake --build --preset fuzz)

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

run_one() {
  local target="$1" work="$runs/$1"
  rm -rf "$work"
  mkdir -p "$work"
  cp -r "$root/tests/fuzz/corpus/${target#fuzz_}" "$work/corpus"
  local status=0
  "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$work/" "$work/corpus" >"$work/log" 2>&1 || status=$?
  echo "$status" >"$work/status"
}

for ((i = 0; i < ${#targets[@]}; i += 2)); do
  pids=()
  for target in "${targets[@]:i:2}"; do
    run_one "$target" &
    pids+=($!)
  done
  wait "${pids[@]}"
done

failed=0
for target in "${targets[@]}"; do
  work="$runs/$target"
  executed="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)"
  if [[ "$(cat "$work/status")" == 0 ]]; then
    printf '%-22s %12s runs in %ss, no crash\n' "$target" "${executed:-?}" "$seconds"
  else
    failed=1
    printf '%-22s %12s runs, FAILED (exit %s); inputs kept in %s:\n' "$target" "${executed:-?}" \
      "$(cat "$work/status")" "$work"
    ls "$work" | grep -E '^(crash|leak|timeout|oom|slow-unit)-' || true
    tail -n 40 "$work/log"
  fi
done
exit "$failed"
