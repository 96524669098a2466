#!/usr/bin/env bash
# Installs what building and testing KTVR needs from Debian 12's packages.
# Usage: scripts/install-deps.sh [--test]
set -euo pipefail

# librsvg2-bin draws the installed icon's sizes; dpkg-dev finds the Debian
# package's dependencies (cpack -G DEB), which needs file too; desktop-file-utils
# checks the menu entry. The Wayland keeper draws with cairo and pango; its
# test screenshots a Wayland session with grim and types into it with wtype.
packages=(cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6dbus6 qt6-qpa-plugins qt6-wayland
  libsodium-dev libx11-dev libxcb1-dev libxkbcommon-x11-dev libxcb-randr0-dev libxcb-composite0-dev libxcb-xfixes0-dev libxcb-xinput-dev libsystemd-dev
  libwayland-dev wayland-protocols libxkbcommon-dev libcairo2-dev libpango1.0-dev
  libespeak-ng-dev espeak-ng-data libcanberra-dev libpcaudio-dev libasound2-dev
  fonts-dejavu-core xdg-utils librsvg2-bin dpkg-dev file)
if [[ "${1:-}" == "--test" ]]; then
  packages+=(clang-format libgtest-dev libxtst-dev xvfb xdotool x11-utils xauth imagemagick
    trayer openbox wmctrl dbus python3-dbus python3-gi python3-dbusmock libglib2.0-bin procps systemd
    clang libclang-rt-14-dev i3lock xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils xfwm4
    desktop-file-utils sway xwayland xclip picom xcompmgr dunst libnotify-bin lintian man-db)
  # The Wayland tests' compositor, built from source (scripts/build-test-compositor.sh):
  # what wlroots and sway need to build, then what the tests run beside it.
  packages+=(meson pkg-config libwayland-dev wayland-protocols libdrm-dev libgbm-dev libegl-dev libgles-dev
    libinput-dev libxkbcommon-dev libpixman-1-dev libseat-dev hwdata libudev-dev libjson-c-dev libpcre2-dev
    libcairo2-dev libpango1.0-dev
    swaylock grim wtype foot wayland-utils jq)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

as_root=()
[[ $(id -u) -ne 0 ]] && as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
