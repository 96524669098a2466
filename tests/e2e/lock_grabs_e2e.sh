#!/usr/bin/env bash
# End-to-end test of the lock's grabs on a real X server: grabs broken by the
# server's own keys are taken back, and a menu of the program open when the
# countdown ends does not keep the lock from taking keyboard and pointer under
# a window manager (openbox, and xfwm4 where installed).
# Usage: lock_grabs_e2e.sh DIST_DIR X_PROBE SCREENSHOT_DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

# --- Grabs broken by the server are taken back ------------------------------
# Another client's window has the focus before the lock and keeps taking it:
# the focus events of the broken keyboard grab then go to that window, not to
# the lock's.
fresh_program grab_break
set_setting Xchk1 True
set_setting Xtimepass 8
"$probe" window "Probe" "$work/keys" &
pids+=($!)
probe_window=$!
wait_for 5 grep -q ready "$work/keys"
start_program
check "locked start over another client's focused window" wait_for 10 visible "KTVR - Lock"
check "keyboard and pointer are taken" wait_for 3 grabs_are taken

# With grab:break_actions, Ctrl+Alt+KP_Divide makes the server end every grab.
# Xvfb applies the option to the key only when it is set just before the key
# (the keyboard that XTEST drives keeps its own keymap otherwise): it is set
# again before each press.
break_grabs() {
  setxkbmap -option grab:break_actions
  xdotool key ctrl+alt+KP_Divide
}
# The key must really break a grab here, or the rounds below prove nothing.
server_breaks_grabs() {
  "$probe" hold 3000 >"$work/hold-break" &
  local holder=$!
  wait_for 3 test -s "$work/hold-break"
  break_grabs
  local broken=1
  grabs_are free || broken=0
  kill "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null
  return $((1 - broken))
}
retaken_rounds=0
for round in 1 2 3 4 5 6 7 8; do
  break_grabs
  # Taken back within a moment, every time: x_probe would get them otherwise.
  sleep 0.1
  if grabs_are taken; then retaken_rounds=$((retaken_rounds + 1)); fi
  sleep 0.2
done
check "grabs broken by the server are taken back within 100 ms, 8 times of 8" [ "$retaken_rounds" = 8 ]
shot grab_break_locked
check "keys reach no other client after the breaks" [ "$(grep -vc ready "$work/keys")" = 0 ]
check "the lock screen is still up" visible "KTVR - Lock"
check "unlocks after the breaks" unlock_with marigold grab_break_accepted
check "grabs free after that unlock" wait_for 3 grabs_are free
kill "$probe_window" 2>/dev/null
stop_program
# Without the lock, the same key ends a grab another client holds: the rounds
# above saw the server break grabs and the lock take them back.
check "the server's key breaks a grab on this X server" server_breaks_grabs
setxkbmap -option ""

# --- A menu open as the countdown ends, under a window manager --------------
menu_then_lock() {  # WM_NAME
  local name=$1
  fresh_program "menu_$name"
  set_setting Xtimepass 30
  start_program
  wait_for 10 visible "KTVR - Main" || return 1
  xdotool windowactivate --sync "$(window_of "KTVR - Main")"
  xdotool key ctrl+l
  sleep 0.5
  xdotool key alt+c   # the "Commands" menu opens and stays open
  check "$name: the Commands menu is open and holds the grabs" wait_for 3 menu_holds_grabs
  shot "menu_open_$name"
  check "$name: the countdown ends in the lock screen" wait_for 10 visible "KTVR - Lock"
  check "$name: the lock holds keyboard and pointer" grabs_are taken
  check "$name: no box says the lock failed" gone "KTVR Alert"
  shot "menu_locked_$name"
  # Were the menu still open, Enter would choose its item, not open the entry.
  check "$name: the password reaches the lock and unlocks" unlock_with marigold "menu_accepted_$name"
  check "$name: lock screen gone" wait_for 5 gone "KTVR - Lock"
  check "$name: grabs free after the unlock" wait_for 3 grabs_are free
  check "$name: the main window is back" visible "KTVR - Main"
  stop_program
}
for wm in openbox xfwm4; do
  if ! command -v "$wm" >/dev/null; then
    echo "# $wm not installed: skipped"
    continue
  fi
  case $wm in
    openbox) openbox >>"$work/wm.log" 2>&1 & ;;
    # xfwm4 reads its settings over a session bus: one of its own.
    xfwm4)
      dbus-daemon --session --nofork --print-address=1 >"$work/bus" 2>>"$work/wm.log" &
      pids+=($!)
      wait_for 5 test -s "$work/bus"
      DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus") xfwm4 --compositor=off >>"$work/wm.log" 2>&1 &
      ;;
  esac
  wm_pid=$!
  pids+=($wm_pid)
  check "$wm runs" wait_for 10 wm_running "$wm"
  menu_then_lock "$wm"
  kill "$wm_pid" 2>/dev/null
  wait "$wm_pid" 2>/dev/null
done

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
