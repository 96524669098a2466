#!/usr/bin/env bash
# What the lock's password box must not take, on a real X server: the right
# password on the clipboard and the primary selection, offered by Ctrl+V,
# Shift+Insert and a middle click on the box, never opens the lock; a flood
# of typed keys leaves it answering the right password promptly.
# Usage: lock_input_e2e.sh DIST_DIR X_PROBE SCREENSHOT_DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

password=marigold  # the password of the program's folder as shipped
seconds=9          # allowed for typing the password: the three pastes

fresh_program input
set_setting Xtimepass $seconds
start_program
check "main window shown at start" wait_for 10 visible "KTVR - Main"

# Another client owns both selections, holding the password, until the end.
offer() {
  printf %s "$password" | xclip -quiet -selection "$1" -i >/dev/null 2>&1 &
  pids+=($!)
}
offer clipboard
offer primary
holds_password() { [[ $(xclip -o -selection "$1" 2>/dev/null) == "$password" ]]; }
check "the clipboard holds the password" wait_for 3 holds_password clipboard
check "the primary selection holds the password" wait_for 3 holds_password primary

lock_by_keys
check "the lock is taken" wait_for 10 lock_up

# The box's centre: its place in the layout (809x609, centred on the screen).
box_x=$(((1024 - 809) / 2 + 360 + 90)) box_y=$(((768 - 609) / 2 + 245 + 22))
xdotool key Return
sleep 1.5  # past the entry's first one-second tick (the box has the keyboard from Enter on)
# Each route on an emptied box: taken, the password would be accepted at the
# next one-second tick.
never_accepted() { ! wait_for "$1" visible "KTVR Alert"; }
offered_by() {
  xdotool key ctrl+a BackSpace
  "$@"
  never_accepted 2
}
check "Ctrl+V pastes nothing" offered_by xdotool key ctrl+v
check "Shift+Insert pastes nothing" offered_by xdotool key shift+Insert
check "a middle click on the box pastes nothing" offered_by xdotool mousemove $box_x $box_y click 2
shot pasted
sleep $seconds  # the entry times out
check "the lock holds after the entry timed out" lock_up
check "the password typed opens it" unlock_with "$password" input_accepted
check "unlocked" wait_for 5 gone "KTVR - Lock"
check "grabs free after the unlock" grabs_are free

# --- A flood of typed keys --------------------------------------------------
# An entry long enough to take the whole flood.
seconds=12
set_setting Xtimepass $seconds
lock_by_keys
check "locked again" wait_for 10 lock_up
xdotool key Return
sleep 1.5
# The CPU time (in ticks of 10 ms) of the program's processes: a figure to
# read, not checked.
cpu_ticks() {
  local p sum=0
  for p in $(pgrep -f "^$prog/"); do sum=$((sum + $(awk '{print $14 + $15}' "/proc/$p/stat" 2>/dev/null || echo 0))); done
  echo $sum
}
before=$(cpu_ticks)
flood=$(head -c 3000 /dev/zero | tr '\0' x)
started=$SECONDS
xdotool type --delay 1 "$flood"
typed=$((SECONDS - started))
echo "  3000 keys typed in $typed s, the program's CPU time meanwhile $(( ($(cpu_ticks) - before) * 10 )) ms"
check "the flood opens nothing" gone "KTVR Alert"
# Past the entry's end, whatever the flood left is wiped; the right password
# is then accepted within a few seconds of Enter.
sleep $((seconds - typed + 1))
started=$SECONDS
check "after the flood the right password opens it promptly" unlock_with "$password" flood_accepted
echo "  unlocked $((SECONDS - started)) s after the flood's entry ended; CPU time since the flood began $(( ($(cpu_ticks) - before) * 10 )) ms"
check "the answer came within 10 s" [ $((SECONDS - started)) -le 10 ]
check "unlocked after the flood" wait_for 5 gone "KTVR - Lock"
stop_program

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
