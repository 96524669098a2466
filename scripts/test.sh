#!/usr/bin/env bash
# Installs what is missing, builds KTVR with its tests and runs every test;
# then the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/), and each fuzz target for a short while (build-fuzz/). Every
# build here fails on a compiler warning. The presets are in CMakePresets.json.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/.."
bash "$here/install-deps.sh" --test
bash "$here/check-format.sh"
bash "$here/check-layers.sh"
bash "$here/build.sh" -DKTVR_BUILD_TESTS=ON -DKTVR_WARNINGS_AS_ERRORS=ON
(cd "$root" && ctest --preset default)

# The sanitizers' options (any report fails the test) are set on the tests;
# the preset runs those labelled "unit".
(cd "$root" && cmake --preset asan -DKTVR_WARNINGS_AS_ERRORS=ON >/dev/null)
# Each layer's targets first, bottom up, each built with only what it links:
# a layer that needs more than the layers below it fails here.
for layer in ktvr_core ktvr_services_base ktvr_services ktvr_lockengine_base ktvr_lockengine ktvr_windows ktvr_program ktvr-keeper; do
  (cd "$root" && cmake --build --preset asan --target "$layer")
done
(cd "$root" && cmake --build --preset asan)
(cd "$root" && ctest --preset asan)

bash "$root/tests/fuzz/run_fuzzers.sh" "${KTVR_FUZZ_SECONDS:-20}"
