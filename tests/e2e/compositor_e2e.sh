#!/usr/bin/env bash
# End-to-end test of the lock on composited desktops. A compositing manager
# paints the screen itself: a lock that it does not paint last, or one in the
# composite overlay that it paints over, shows the desktop. For each manager
# (picom with each of its backends, xcompmgr, xfwm4's own), running when the
# lock starts, stopped while locked and started again while locked: the
# screen shows only the lock (checked by its pixels, beside a window that
# redraws itself in magenta and yellow all the time and a critical
# notification popup), the lock screen still repaints, and the password
# opens it by keys and by a click on "Activate".
# Usage: compositor_e2e.sh DIST_DIR X_PROBE SCREENSHOT_DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

count_of() { "$probe" colour "$@" | sed -n 's/^count=\([0-9]*\).*/\1/p'; }
# Nothing of the desktop: neither of the redrawing window's colours (the
# popup is magenta too), and the lock screen's teal in full. The window
# redraws every 30 ms: looked at five times over half a second.
lock_only_once() {
  [[ $(count_of FF00FF) == 0 && $(count_of FFFF00) == 0 && $(count_of 008080) -gt 500000 ]]
}
lock_only() {
  local i
  for i in 1 2 3 4 5; do
    lock_only_once || return 1
    sleep 0.1
  done
}
# The lock screen's countdown (its place in the layout centred on 1024x768):
# what it shows, to see that the lock screen is still painted anew.
countdown_picture() { import -window root -crop 80x30+310+412 rgb:- 2>/dev/null | md5sum; }
countdown_changes() {
  local before
  before=$(countdown_picture)
  wait_for 4 eval '[[ $(countdown_picture) != "$before" ]]'
}
compositing() { [[ $("$probe" compositing) == yes ]]; }
not_compositing() { [[ $("$probe" compositing) == no ]]; }

# A session bus of the test's own, for the notification daemon and xfwm4.
dbus-daemon --session --nofork --print-address=1 >"$work/bus" 2>/dev/null &
pids+=($!)
wait_for 5 test -s "$work/bus"
bus=$(head -1 "$work/bus")

# dunst with critical popups in magenta, shown until closed.
cat >"$work/dunstrc" <<'EOF'
[global]
    width = 300
    height = 100
    origin = top-right
    offset = 10x10
    frame_width = 0
[urgency_critical]
    background = "#FF00FF"
    foreground = "#FF00FF"
    timeout = 0
EOF
DBUS_SESSION_BUS_ADDRESS=$bus dunst -config "$work/dunstrc" >>"$work/dunst.log" 2>&1 &
pids+=($!)
popup_count() { xdotool search --onlyvisible --class Dunst 2>/dev/null | wc -l; }
critical_popup() {
  DBUS_SESSION_BUS_ADDRESS=$bus notify-send -u critical "KTVR test" "a critical popup"
  wait_for 5 eval '[[ $(popup_count) -gt 0 ]]'
}
close_popups() { DBUS_SESSION_BUS_ADDRESS=$bus dunstctl close-all; }

# The window first: openbox takes in the windows there at its start, where
# one mapped while it is still starting may be left unmapped.
"$probe" redraw Redrawing >/dev/null &
pids+=($!)
wait_for 5 visible Redrawing
openbox >>"$work/wm.log" 2>&1 &
openbox=$!
pids+=($openbox)
wait_for 10 wm_running openbox
# The popup's place: the screen's top right corner, clear of the window.
popup_shows() { [[ $(count_of FF00FF 600 0 424 200) -gt 10000 ]]; }
# In either of its colours: a look may fall on the same one each time.
redrawing_shows() { (($(count_of FFFF00) + $(count_of FF00FF 0 0 500 400) > 100000)); }
check "the redrawing window shows on the desktop" wait_for 10 redrawing_shows
check "a critical popup shows on the desktop" eval 'critical_popup && wait_for 3 popup_shows'
close_popups

manager_pid=
start_manager() {
  case $1 in
    picom) picom --config /dev/null >>"$work/manager.log" 2>&1 & ;;
    picom-glx) picom --config /dev/null --backend glx >>"$work/manager.log" 2>&1 & ;;
    xcompmgr) xcompmgr -a >>"$work/manager.log" 2>&1 & ;;
    # The window manager and its compositor in one: openbox makes way.
    xfwm4) DBUS_SESSION_BUS_ADDRESS=$bus xfwm4 --replace --compositor=on >>"$work/manager.log" 2>&1 & ;;
  esac
  manager_pid=$!
  pids+=($manager_pid)
  wait_for 10 compositing
}
stop_manager() {
  kill "$manager_pid" 2>/dev/null
  wait "$manager_pid" 2>/dev/null
  wait_for 5 not_compositing
}

for manager in picom picom-glx xcompmgr xfwm4; do
  if ! command -v "${manager%-glx}" >/dev/null; then
    echo "# ${manager%-glx} not installed: skipped"
    continue
  fi
  if ! start_manager "$manager"; then
    echo "# $manager could not composite this X server: skipped"
    tail -n 5 "$work/manager.log" | sed 's/^/#   /'
    continue
  fi
  fresh_program "$manager"
  start_program
  wait_for 10 visible "KTVR - Main"
  lock_by_keys
  check "$manager: locked" wait_for 10 lock_up
  check "$manager running: only the lock shows" wait_for 5 lock_only
  shot "compositor_${manager}_locked"
  if [[ $manager == picom ]]; then
    check "$manager: a critical popup is shown" critical_popup
    check "$manager: the popup is hidden under the lock" wait_for 3 lock_only
    shot "compositor_${manager}_popup"
    close_popups
  fi
  check "$manager stopped while locked" stop_manager
  check "$manager stopped: only the lock shows" wait_for 5 lock_only
  xdotool key Return
  check "$manager stopped: the lock screen is still painted anew" countdown_changes
  shot "compositor_${manager}_stopped"
  check "$manager started while locked" start_manager "$manager"
  check "$manager started while locked: only the lock shows" wait_for 5 lock_only
  shot "compositor_${manager}_restarted"
  check "$manager: the password opens the lock, by keys and a click on \"Activate\"" unlock_with marigold
  check "$manager: keyboard and pointer are free after the unlock" wait_for 5 grabs_are free
  stop_program
  stop_manager
  if [[ $manager == xfwm4 ]]; then
    openbox >>"$work/wm.log" 2>&1 &
    pids+=($!)
  fi
done

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
