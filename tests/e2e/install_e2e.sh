#!/usr/bin/env bash
# End-to-end test of an installed copy: `cmake --install` into a prefix owned
# by root, the installed program run by an ordinary user under a private Xvfb,
# the password changed through the password window, a lock opened with the new
# one; the user's own settings file holds the change, and not one installed
# file is changed. Then the menu entry, the icons and the Debian package,
# which lintian must pass without an error or a warning.
# Usage: install_e2e.sh DIST_DIR X_PROBE SCREENSHOT_DIR BUILD_DIR
# Ends with 77 (skipped) when it cannot run as root.
if [[ $(id -u) -ne 0 ]]; then
  if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    exec sudo -n bash "$0" "$@"
  fi
  echo "skipped: installing into a prefix owned by root and running as another user needs root (or sudo without a password)"
  exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$4" && pwd)
source "$here/lib.sh"

# Outside the test's own folder, which only root can enter: the prefix (owned
# by root, readable by all) and the ordinary user's home.
prefix=$(mktemp -d /tmp/ktvr-prefix.XXXXXX)
home=$(mktemp -d /tmp/ktvr-home.XXXXXX)
chmod 755 "$prefix"
source "$here/../support/test_user.sh"
# One user a run, as in the Wayland tests: a run beside this one must not
# end this one's clients or remove its user.
make_test_user "ktvr-e2e-$$" "$home" --own
user=$test_user
install_cleanup() {
  pkill -9 -u "$user" 2>/dev/null
  cleanup
  rm -rf "$prefix" "$home"
  remove_test_user
}
trap install_cleanup EXIT
chown "$user:" "$home"
chmod 700 "$home"
runtime=$home/run
install -d -o "$user" -m 700 "$runtime"

# --- The install -------------------------------------------------------------
# Runs COMMAND with its output in LOG, which is shown should it fail.
logged() {
  local log=$1; shift
  "$@" >"$log" 2>&1 && return 0
  tail -n 20 "$log" | sed 's/^/  /'
  return 1
}
check "cmake --install into the prefix" logged "$work/install.log" cmake --install "$build" --prefix "$prefix"
program_dir=$prefix/lib/ktvr
for file in ktvr ktvr-keeper libktvr-program.so ktvr-speech.so ktvr-sound.so ktvr-net.so ktvr.ini help.txt ok.wav \
  ktvr.installed; do
  check "installed: lib/ktvr/$file" test -f "$program_dir/$file"
done
bin_link_right() {
  [[ $(readlink "$prefix/bin/ktvr") == ../lib/ktvr/ktvr && $(readlink -f "$prefix/bin/ktvr") == "$program_dir/ktvr" ]]
}
check "bin/ktvr is a relative link to the program in its folder" bin_link_right
desktop=$prefix/share/applications/ktvr.desktop
check "the menu entry validates" desktop-file-validate "$desktop"
check "the menu entry starts the installed program" grep -qx "Exec=$prefix/bin/ktvr" "$desktop"
check "the menu entry's icon is the installed one" grep -qx "Icon=ktvr" "$desktop"
icon_sizes_right() {
  local size
  for size in 16 22 24 32 48 64 128 256; do
    [[ $(identify -format '%wx%h' "$prefix/share/icons/hicolor/${size}x${size}/apps/ktvr.png") == "${size}x${size}" ]] ||
      return 1
  done
}
check "the icon at every size, each as large as its folder says" icon_sizes_right
check "the scalable icon" grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/ktvr.svg"

# Every installed file and folder: kind, mode, owner, size, time, link, content.
snapshot() {
  (cd "$prefix" && find . -printf '%p %y %m %U %s %T@ %l\n' | sort && find . -type f -print0 | sort -z | xargs -0 sha256sum)
}
snapshot >"$work/before"

# --- The installed program, run by an ordinary user --------------------------
# The user's own environment and nothing of root's: no XDG_CONFIG_HOME, so the
# settings go to ~/.config; no session bus, and none started on the display.
as_user=("${as_test_user[@]}"
  env -i HOME="$home" DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$runtime" PATH=/usr/bin:/bin LANG=C.UTF-8
  DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent)
prog=$home/.config/ktvr  # where setting() reads ktvr.ini: the user's own folder
"${as_user[@]}" "$prefix/bin/ktvr" >>"$work/ktvr.log" 2>&1 &
ktvr=$!
pids+=($ktvr)
check "the installed program starts for the user" wait_for 15 visible "KTVR - Main"
shot installed_main
check "the user's settings file is made at the first start" test -f "$prog/ktvr.ini"
owned_by_user_alone() { [[ $(stat -c '%U %a' "$1") == "$user $2" ]]; }
check "the user's settings file is theirs alone (0600)" owned_by_user_alone "$prog/ktvr.ini" 600
check "the user's settings folder is theirs alone (0700)" owned_by_user_alone "$prog" 700
check "it starts as a copy of the shipped one" cmp -s "$prog/ktvr.ini" "$program_dir/ktvr.ini"

# The password window: marigold, the shipped password, becomes tulip7.
old_hash=$(setting Xcryptpass)
fill_password_window marigold tulip7
xdotool key Tab space
wait_for 5 visible "KTVR Alert"
shot installed_password_question
xdotool key Return
check "the password window closes after Save and Yes" wait_for 5 gone "KTVR - Password"
check "the new password is in the user's settings file" hash_changed
check "the user's settings file is still theirs alone after the write" owned_by_user_alone "$prog/ktvr.ini" 600

lock_by_keys
check "the lock starts" wait_for 8 visible "KTVR - Lock"
check "keyboard and pointer are taken while locked" grabs_are taken
shot installed_locked
check "the new password unlocks it" unlock_with tulip7 installed_accepted
check "unlocked: the lock screen is gone" wait_for 5 gone "KTVR - Lock"
check "keyboard and pointer are free after the unlock" grabs_are free
check "the lock is counted in the user's settings file" locks_counted 1

# Killed while locked, the program is started again by its keeper, straight
# into the lock screen: that start finds the same settings file.
relaunched() { pgrep -u "$user" -fx "$program_dir/ktvr --locked" | head -1; }
lock_by_keys
wait_for 8 lock_up
kill -KILL "$ktvr"
check "killed while locked: the keeper starts the program again" wait_for 15 relaunched
ktvr=$(relaunched)
pids+=($ktvr)
check "killed while locked: the lock screen is back" wait_for 15 lock_up
check "killed while locked: the new password unlocks the new start" unlock_with tulip7 installed_relaunched_accepted
check "killed while locked: unlocked" wait_for 5 gone "KTVR - Lock"
check "both locks are counted in the user's settings file" locks_counted 2
stop_program
none_of_the_users() { ! pgrep -u "$user" >/dev/null; }
nothing_left() { wait_for 5 none_of_the_users && return 0; pgrep -u "$user" -a | sed 's/^/  left: /'; return 1; }
check "no process of the user's is left" nothing_left

# Root, who could write into the installed folder, keeps its files in its own
# folder just the same.
root_home=$work/root-home
mkdir -p "$root_home"
HOME=$root_home XDG_CONFIG_HOME= XDG_RUNTIME_DIR=$work/run "$prefix/bin/ktvr" >>"$work/ktvr.log" 2>&1 &
ktvr=$!
pids+=($ktvr)
check "the installed program starts for root" wait_for 15 visible "KTVR - Main"
check "root's settings file is in root's own folder" test -f "$root_home/.config/ktvr/ktvr.ini"
stop_program

snapshot >"$work/after"
unchanged() { diff "$work/before" "$work/after" | head -20 | sed 's/^/  /'; cmp -s "$work/before" "$work/after"; }
check "not one installed file was changed, added or removed" unchanged

# --- The Debian package --------------------------------------------------------
deb_dir=$work/deb
make_package() { (cd "$build" && cpack -G DEB -B "$deb_dir"); }
check "cpack makes the Debian package" logged "$work/cpack.log" make_package
deb=$(ls "$deb_dir"/ktvr_*.deb 2>/dev/null | head -1)
dpkg-deb -c "$deb" >"$work/contents" 2>&1
in_package() { grep -qE " \./$1( |$)" "$work/contents"; }
for file in usr/lib/ktvr/ktvr usr/lib/ktvr/ktvr-keeper usr/lib/ktvr/libktvr-program.so usr/lib/ktvr/ktvr.ini \
  usr/lib/ktvr/ktvr-speech.so usr/lib/ktvr/ktvr-sound.so usr/lib/ktvr/ktvr-net.so \
  usr/lib/ktvr/help.txt usr/lib/ktvr/ok.wav usr/lib/ktvr/ktvr.installed usr/share/applications/ktvr.desktop \
  usr/share/icons/hicolor/48x48/apps/ktvr.png usr/share/icons/hicolor/scalable/apps/ktvr.svg; do
  check "the package holds /$file" in_package "$file"
done
check "the package's /usr/bin/ktvr is the link to the program" grep -qF "./usr/bin/ktvr -> ../lib/ktvr/ktvr" "$work/contents"
check "the package's files are root's" bash -c "! grep -v ' root/root ' '$work/contents'"
control() { dpkg-deb -f "$deb" "$1"; }
check "the package is ktvr 1.1" [ "$(control Package) $(control Version)" = "ktvr 1.1-1" ]
depends_on_all() {
  local d
  d=$(control Depends)
  for p in libqt6widgets6 libsodium23 libxcb1 qt6-qpa-plugins espeak-ng-data libespeak-ng1 libcanberra0 \
    libqt6network6; do [[ $d == *"$p"* ]] || return 1; done
}
check "the package depends on the libraries and the plugins it loads" depends_on_all
mkdir -p "$work/unpacked"
dpkg-deb -x "$deb" "$work/unpacked"
check "the package's menu entry validates and starts /usr/bin/ktvr" \
  bash -c "desktop-file-validate '$work/unpacked/usr/share/applications/ktvr.desktop' &&
           grep -qx 'Exec=/usr/bin/ktvr' '$work/unpacked/usr/share/applications/ktvr.desktop'"
# Stripped of symbols and of the sections nothing reads (lintian only notes
# those), keeping the build id.
stripped() {
  local f sections
  for f in ktvr ktvr-keeper libktvr-program.so ktvr-speech.so ktvr-sound.so ktvr-net.so; do
    sections=$(readelf -SW "$work/unpacked/usr/lib/ktvr/$f")
    grep -qE ' \.(symtab|debug_info|comment|note) ' <<<"$sections" && { echo "  $f"; return 1; }
    grep -q ' \.note\.gnu\.build-id ' <<<"$sections" || { echo "  $f has no build id"; return 1; }
  done
  return 0
}
check "the package's programs are stripped, keeping the build id" stripped
check "the manual page reads without a warning" \
  bash -c "[[ -z \$(MANWIDTH=80 man -l --warnings '$work/unpacked/usr/share/man/man1/ktvr.1.gz' 2>&1 >/dev/null) ]]"
# Debian's own checker: any error or warning fails (notes and pedantic
# remarks do not; its overrides in the package are shown).
lintian_clean() {
  lintian --fail-on error,warning --display-info --show-overrides "$deb" 2>&1 |
    grep -v 'running with root privileges' >"$work/lintian.log"
  local status=${PIPESTATUS[0]}
  ((status == 0)) && return 0
  sed 's/^/  /' "$work/lintian.log"
  return 1
}
check "lintian finds no error and no warning in the package" lintian_clean

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
