#!/usr/bin/env bash
# Configures and builds KTVR into build/ (CMakePresets.json's "default"); the
# program folder is build/dist/. Arguments are passed to the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default "$@" >/dev/null
cmake --build --preset default
