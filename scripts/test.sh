#!/usr/bin/env bash
# Installs what is missing, builds KTVR with its tests and runs every test;
# then the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/), and each fuzz target for a short while (build-fuzz/).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/.."
bash "$here/install-deps.sh" --test
bash "$here/build.sh" -DKTVR_BUILD_TESTS=ON
(cd "$root/build" && ctest --output-on-failure -j2)

# Unoptimised: the checks are the same, and it builds in about half the time
# of an optimised build. The sanitizers' options (any report fails the test)
# are set on the tests.
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DKTVR_BUILD_TESTS=ON -DKTVR_WITH_SANITIZERS=ON >/dev/null
cmake --build "$root/build-asan" -j2
(cd "$root/build-asan" && ctest --output-on-failure -j2 -E '^e2e_|^kill_during_write$')

bash "$root/tests/fuzz/run_fuzzers.sh" "${KTVR_FUZZ_SECONDS:-20}"
