#!/usr/bin/env bash
# Builds the compositor the Wayland tests lock: wlroots 0.16.2 and sway 1.8.1
# from the release sources kept in tests/wayland/third_party/ (Debian 12's
# own sway 1.7 has no session-lock protocol). The build goes once into a
# cache folder outside the tree, named for the sources and the build options;
# when that folder is complete this does nothing. Prints the folder (the
# prefix: bin/sway, bin/swaymsg, lib/) as its only line on stdout.
# Usage: scripts/build-test-compositor.sh
# Exit status: 0 built (or already there), 77 the packages to build it are
# missing (bash scripts/install-deps.sh --test), anything else a failure.
# KTVR_TEST_COMPOSITOR_CACHE overrides the cache folder's parent.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sources=$here/../tests/wayland/third_party

# Only what a headless session needs: sway's code includes the DRM and
# libinput backends' headers and the GLES2 renderer's, so those three stay
# (the renderer picked at run time is pixman); no X11 backend, no Vulkan,
# no XWayland, and nothing of sway's bar, messages, wallpaper or manuals.
wlroots_options=(-Dbackends=drm,libinput -Drenderers=gles2 -Dallocators=gbm -Dxwayland=disabled
  -Dxcb-errors=disabled -Dexamples=false)
sway_options=(-Dman-pages=disabled -Dswaybar=false -Dswaynag=false -Ddefault-wallpaper=false -Dtray=disabled
  -Dgdk-pixbuf=disabled -Dxwayland=disabled -Dzsh-completions=false -Dbash-completions=false
  -Dfish-completions=false)
common_options=(--buildtype=release --libdir=lib -Dwerror=false)

log() { echo "build-test-compositor: $*" >&2; }

# --- The cache folder ----------------------------------------------------------
(cd "$sources" && sha256sum --quiet -c SHA256SUMS) || { log "the sources in $sources do not match SHA256SUMS"; exit 1; }
key=$( (
  cat "$sources/SHA256SUMS"
  echo "${wlroots_options[*]}|${sway_options[*]}|${common_options[*]}|$(uname -m)"
) | sha256sum | cut -c1-16)
cache=${KTVR_TEST_COMPOSITOR_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ktvr-test-compositor}
prefix=$cache/$key
complete() { [[ -f $prefix/.complete && -x $prefix/bin/sway ]]; }
if complete; then
  echo "$prefix"
  exit 0
fi

# --- What the build needs ------------------------------------------------------
missing=()
for tool in meson ninja pkg-config cc; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if command -v pkg-config >/dev/null; then
  for module in wayland-server wayland-client wayland-cursor wayland-protocols wayland-scanner libdrm gbm egl glesv2 \
    libinput libevdev xkbcommon pixman-1 libseat libudev hwdata json-c libpcre2-8 cairo pango pangocairo; do
    pkg-config --exists "$module" || missing+=("pkg-config:$module")
  done
fi
if ((${#missing[@]})); then
  log "cannot build, missing: ${missing[*]} (bash scripts/install-deps.sh --test)"
  exit 77
fi

# One build at a time; a second caller waits for the first and then finds
# the folder complete.
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
if complete; then
  echo "$prefix"
  exit 0
fi

log "building wlroots 0.16.2 and sway 1.8.1 into $prefix"
started=$(date +%s)
rm -rf "$prefix"
scratch=$(mktemp -d "$cache/.build.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
tar -xzf "$sources/wlroots-0.16.2.tar.gz" -C "$scratch"
tar -xzf "$sources/sway-1.8.1.tar.gz" -C "$scratch"
jobs=${KTVR_TEST_COMPOSITOR_JOBS:-$(nproc)}
# The build's own output goes to a log, shown only when it fails.
build_log=$scratch/build.log
run() {
  "$@" >>"$build_log" 2>&1 || {
    log "failed: $*"
    tail -n 40 "$build_log" >&2
    exit 1
  }
}
run meson setup "$scratch/wlroots-build" "$scratch/wlroots-0.16.2" --prefix="$prefix" "${common_options[@]}" \
  "${wlroots_options[@]}"
run ninja -C "$scratch/wlroots-build" -j "$jobs" install
PKG_CONFIG_PATH=$prefix/lib/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH} \
  run meson setup "$scratch/sway-build" "$scratch/sway-1.8.1" --prefix="$prefix" "${common_options[@]}" \
  "${sway_options[@]}"
run ninja -C "$scratch/sway-build" -j "$jobs" install
touch "$prefix/.complete"
log "built in $(($(date +%s) - started)) s"
echo "$prefix"
