#!/usr/bin/env bash
# Installs what is missing, builds KTVR and starts it on the current X display.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bash "$here/install-deps.sh"
bash "$here/build.sh" -DKTVR_BUILD_TESTS=OFF
if [[ -z "${DISPLAY:-}" ]]; then
  echo "ktvr: no X display (DISPLAY is not set). KTVR needs an X11 desktop." >&2
  echo "Hint: to try it without a desktop, install xvfb (apt-get install xvfb) and run: xvfb-run -a build/dist/ktvr" >&2
  exit 1
fi
exec "$here/../build/dist/ktvr"
