#!/usr/bin/env bash
# End-to-end test of the lock on a display of two X screens: the program on
# the first (:N.0), and a client's magenta window over all of the second
# (:N.1, 800x600), where the pointer can go too. While locked, the second
# screen shows the keeper's cover alone and a click there reaches no client:
# at the lock, with a compositing manager started and stopped on that screen,
# from the program's death until the program started again takes the lock
# back, and in the keeper's own password entry. After each unlock the window
# shows again.
# Usage: screens_e2e.sh DIST_DIR X_PROBE SCREENSHOT_DIR
here=$(cd "$(dirname "$0")" && pwd)
x_server=xvfb2
source "$here/lib.sh"
source "$here/keeper_lib.sh"

# The second screen; a process started in the background gets it as
# DISPLAY=$other itself, so that its pid is the one to end.
other=$DISPLAY.1
on_other() { DISPLAY=$other "$@"; }
count_on_other() { on_other "$probe" colour "$@" | sed -n 's/^count=\([0-9]*\).*/\1/p'; }
# Every pixel of the second screen is COLOUR.
other_all() { [[ $(count_on_other "$1") == $((800 * 600)) ]]; }
other_shot() { DISPLAY=$other import -window root "$shots/$1.png" 2>/dev/null; }
check "the X server has two screens" eval '[[ $(xdpyinfo | grep -c "^screen #") == 2 ]]'

# The client on the second screen, which records the clicks it gets.
DISPLAY=$other "$probe" calm "Other screen" >"$work/other" &
pids+=($!)
wait_for 5 grep -q ready "$work/other"
clicks() { grep -c '^button' "$work/other"; }
more_clicks_than() { [[ $(clicks) -gt $1 ]]; }
# A click in the middle of the second screen; the pointer then goes back to
# the first, where the lock screen's "Activate" is clicked.
click_other() {
  xdotool mousemove --screen 1 400 300 click 1
  xdotool mousemove --screen 0 512 384
}
check "before the lock the second screen shows the client's window" other_all FF00FF
click_other
check "and a click there reaches it" wait_for 3 more_clicks_than 0

# Nothing of the client shows on the second screen, only the cover in
# COLOUR, and a click there does not reach it.
other_locked() {  # COLOUR
  local before
  other_all "$1" || { echo "  second screen: $(on_other "$probe" colour "$1")"; return 1; }
  before=$(clicks)
  click_other
  ! wait_for 1 more_clicks_than "$before"
}

fresh_program screens
set_setting Xchk1 True
set_setting Xtimepass 30
start_program
check "a locked start on the first screen holds keyboard and pointer" wait_for 15 lock_up
check "locked: the second screen shows the keeper's cover alone, and a click there reaches no client" \
  wait_for 5 other_locked 008080
other_shot screens_locked_other

# A compositing manager on the second screen alone, started and stopped
# while locked: the cover leaves that screen's overlay, where the manager
# would paint over it, and comes back into it.
other_compositing() { [[ $(on_other "$probe" compositing) == yes ]]; }
not_other_compositing() { ! other_compositing; }
if command -v picom >/dev/null; then
  DISPLAY=$other picom --config /dev/null >>"$work/picom.log" 2>&1 &
  picom=$!
  pids+=($picom)
  if wait_for 10 other_compositing; then
    check "picom on the second screen while locked: it shows the cover alone" wait_for 5 other_all 008080
    other_shot screens_locked_other_picom
    kill "$picom"
    wait "$picom" 2>/dev/null
    check "picom stopped: the second screen shows the cover alone" \
      eval 'wait_for 5 not_other_compositing && wait_for 5 other_all 008080'
  else
    echo "# picom could not composite the second screen: skipped"
    tail -n 5 "$work/picom.log" | sed 's/^/#   /'
  fi
else
  echo "# picom not installed: skipped"
fi

# The program killed: from the kill until the program started again has
# taken the lock back, a watcher on the second screen tries the grabs and
# looks for the client's magenta.
rm -f "$work/stop"
DISPLAY=$other "$probe" watch "$work/stop" >"$work/watch" 2>>"$work/ktvr.log" &
watcher=$!
pids+=($watcher)
sleep 0.3  # a few looks at the screen as it was
kill -9 "$ktvr"
check "program killed: the one started again takes the lock back" wait_for 20 taken_back_times 1
check "program killed: its lock screen holds the grabs" wait_for 15 lock_up
sleep 0.3
touch "$work/stop"
wait "$watcher" 2>/dev/null
echo "  watcher on the second screen: $(cat "$work/watch")"
check "program killed: on the second screen no grab and no pixel of the client got through" \
  grep -q '^grabbed=0 seen=0 rounds=[1-9]' "$work/watch"
ktvr=$(relaunched)
check "the password opens the lock of the program started again" unlock_with marigold screens_accepted
check "unlocked: lock screen gone and grabs free" wait_for 5 lock_gone_and_free
check "unlocked: the client's window shows again on the second screen" wait_for 5 other_all FF00FF

# Locked again, then the program stopped: the keeper takes the password
# itself. A wrong one turns every screen's cover red.
"$prog/ktvr" --lock >>"$work/ktvr.log" 2>&1
wait_for 10 lock_up
kill -STOP "$ktvr"
xdotool key Return
check "program stopped: the keeper takes the password" wait_for 10 keeper_entry
xdotool type --delay 20 "wrong"
xdotool key Return
check "the keeper's own entry, a wrong password: the second screen shows its red cover alone, and a click there reaches no client" \
  wait_for 5 other_locked 800000
other_shot screens_keeper_wrong_other
xdotool type --delay 20 "marigold"
xdotool key Return
check "the password opens the keeper's lock" wait_for 5 opened_by_keeper
check "after it the client's window shows again on the second screen" wait_for 5 other_all FF00FF
kill -CONT "$ktvr" 2>/dev/null
kill -9 "$ktvr" 2>/dev/null

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
