#!/usr/bin/env bash
# Installs what is missing, builds KTVR with its tests and runs every test.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bash "$here/install-deps.sh" --test
bash "$here/build.sh" -DKTVR_BUILD_TESTS=ON
cd "$here/../build"
ctest --output-on-failure -j2
