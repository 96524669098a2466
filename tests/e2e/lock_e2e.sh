#!/usr/bin/env bash
# End-to-end test of the lock on a real X server: the built program under a
# private Xvfb, driven with xdotool, watched by a second X client (x_probe).
# Usage: lock_e2e.sh DIST_DIR X_PROBE SCREENSHOT_DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

# --- No X display: said plainly --------------------------------------------
no_display_is_told() {
  local out status
  out=$(env -u DISPLAY "$dist/ktvr" 2>&1)
  status=$?
  [[ $status -eq 1 && $out == *"no X display could be opened"* && $out != *Reinstalling* ]]
}
check "without an X display the program says so and fails with 1" no_display_is_told

# --- A normal start, a second copy, and a lock by Ctrl+L -------------------
fresh_program normal
set_setting Xtimepass 8
start_program
check "main window shown at start" wait_for 10 visible "KTVR - Main"
shot main
check "nothing is grabbed before the lock" grabs_are free

"$prog/ktvr" >>"$work/ktvr.log" 2>&1 &
second=$!
pids+=($second)
check "second copy says it is already running" wait_for 10 visible "KTVR Alert"
shot second_copy
xdotool key Return
check "second copy ends" wait_for 5 not_running "$second"
check "first copy keeps running" running "$ktvr"

lock_by_keys
sleep 0.5
shot countdown
check "countdown ends in the lock screen" wait_for 8 visible "KTVR - Lock"
lock=$(window_of "KTVR - Lock")
check "keyboard and pointer are taken while locked" grabs_are taken
# Speech, sounds and the network are modules, loaded when first used: a lock
# holds none of them. (The program's maps can be read by root only: it is
# not dumpable.)
maps_hold() { grep -qE "/($2)" "/proc/$1/maps"; }
maps_hold_none() { ! maps_hold "$@"; }
maps_readable=false
[[ -r /proc/$ktvr/maps ]] && grep -q . "/proc/$ktvr/maps" 2>/dev/null && maps_readable=true
$maps_readable && check "the lock holds no speech, sound or network library" \
  maps_hold_none "$ktvr" 'ktvr-(speech|sound|net)\.so|lib(espeak-ng|canberra|asound|Qt6Network)\.so'

# A client that keeps taking the focus and raising itself, for the rest of the lock.
"$probe" window "Probe" "$work/keys" &
pids+=($!)
probe_window=$!
wait_for 5 grep -q ready "$work/keys"
xdotool type --delay 10 "abc"
sleep 1  # the partner: later the password typed the same way opens the lock
check "keys reach no other client" [ "$(grep -vc ready "$work/keys")" = 0 ]
shot locked

# Another client maps a window of KIND (overlay: override-redirect, plain)
# over the lock and raises it again; its id goes to $work/KIND.
map_over_lock() {
  "$probe" "$1" "$1 window" 3000 >"$work/$1" &
  pids+=($!)
  wait_for 3 test -s "$work/$1"
}
lock_above() { [ "$("$probe" above "$lock" "$(cat "$work/$1")")" = yes ]; }
map_over_lock overlay
check "an override-redirect window mapped over the lock goes under it" wait_for 3 lock_above overlay
map_over_lock plain
check "an ordinary window raised over the lock goes under it" wait_for 3 lock_above plain
# A client that raises its window every 50 ms, looked at every millisecond
# for three seconds: not one of its pixels shows.
raiser_never_seen() { [[ $("$probe" raiser 3) == ontop=0\ * ]]; }
check "a window raised every 50 ms never shows over the lock" raiser_never_seen
shot locked_after_intruders

# Another client makes a magenta window inside one of the lock's own windows,
# where it would be drawn over the lock, and maps it again and again: it is
# destroyed, and not one of its pixels shows after.
made_inside_is_destroyed() {  # PARENT KIND
  local got
  got=$("$probe" child "$1" "$2")
  [[ $got == "gone=yes seen=0" ]] || { echo "  $got"; return 1; }
}
intrusions=(
  "the keeper's cover|$(window_of "KTVR - Cover")|override"
  "the lock screen|$lock|plain"
  "the composite overlay|overlay|plain"
)
for row in "${intrusions[@]}"; do
  IFS='|' read -r where parent kind <<<"$row"
  check "a window ($kind) another client makes inside $where is destroyed, and never shows" \
    made_inside_is_destroyed "$parent" "$kind"
done
shot locked_after_children

lock_viewable() { [ "$("$probe" mapstate "$lock")" = viewable ]; }
xdotool windowunmap "$lock"
check "the lock window unmapped by another client is mapped again" wait_for 3 lock_viewable

xdotool windowmove "$lock" 300 200
xdotool windowsize "$lock" 200 100
lock_covers() { xdotool getwindowgeometry "$lock" | grep -q 'Position: 0,0' && xdotool getwindowgeometry "$lock" | grep -q 'Geometry: 1024x768'; }
check "the lock window moved and shrunk by another client covers the screen again" wait_for 3 lock_covers
"$probe" lower "$lock"
check "the lock window lowered by another client is raised again" wait_for 3 lock_above plain

"$probe" close "$(xdotool search --name '^KTVR - Main$' | head -1)"
"$probe" close "$lock"

# A wrong password, and its time-out (8 seconds allowed): long enough for any
# exit countdown the close requests above could have started to end.
xdotool key Return
sleep 1.5
xdotool type --delay 15 "wrong"
sleep 8
check "close requests to the hidden main window and the lock leave the program running" running "$ktvr"
check "a close request from another client is refused" lock_viewable
check "a wrong password times out and the lock holds" grabs_are taken
check "the lock screen is still up after the time-out" visible "KTVR - Lock"
shot timed_out
# Were the entry still open, this would replace "wrong" and be accepted.
xdotool key ctrl+a
xdotool type --delay 15 "marigold"
sleep 2
check "after the time-out nothing is taken until Enter is pressed again" gone "KTVR Alert"

# The "Password Accepted." box over the lock too.
box_intruded() {
  check "a window another client makes inside a box over the lock is destroyed, and never shows" \
    made_inside_is_destroyed "$(window_of "KTVR Alert")" override
}
while_accepted=box_intruded
check "the right password is accepted, with that client still pushing" unlock_with marigold
while_accepted=
check "Activate unlocks: lock screen gone" wait_for 5 gone "KTVR - Lock"
check "keyboard and pointer are free after the unlock" grabs_are free
check "the main window is back" visible "KTVR - Main"
check "the lock is counted" locks_counted 1
# The answers spoken at the wrong and the right password: the speech engine
# and the audio output were loaded from the program folder.
$maps_readable && check "the spoken answers loaded the speech module beside the program" \
  wait_for 5 maps_hold "$ktvr" "prog-normal/ktvr-speech\.so"
$maps_readable && check "... and the sound module for the audio output" \
  wait_for 5 maps_hold "$ktvr" "prog-normal/ktvr-sound\.so"
$maps_readable && check "... and with them the speech engine" maps_hold "$ktvr" "libespeak-ng\.so"
kill "$probe_window" 2>/dev/null
check "name1 is False" [ "$(setting name1)" = False ]
stop_program

# --- A locked start waits for a grab another client holds ------------------
# Another client takes keyboard and pointer for MILLISECONDS, then a locked start.
locked_start_while_held() {
  fresh_program "$1"
  set_setting Xchk1 True
  "$probe" hold "$2" >"$work/hold-$1" &
  holder=$!
  pids+=($holder)
  wait_for 3 test -s "$work/hold-$1"
  start_program
}

locked_start_while_held waiting 1500
check "the held grab is waited for, then the lock starts" wait_for 10 visible "KTVR - Lock"
check "the locked start holds keyboard and pointer" grabs_are taken
check "no main window during the locked start" gone "KTVR - Main"
check "locked start unlocks" unlock_with marigold locked_start_accepted
check "main window after the locked start" wait_for 5 visible "KTVR - Main"
check "grabs free after the locked start" grabs_are free
stop_program

# --- A grab that is never given up: the lock says so and claims nothing -----
locked_start_while_held refused 8000
check "a grab held throughout is reported" wait_for 10 visible "KTVR Alert"
shot not_locked
check "no lock screen claims the desktop" gone "KTVR - Lock"
kill "$holder" 2>/dev/null
xdotool key Return
check "the main window comes instead" wait_for 5 visible "KTVR - Main"
check "nothing stays grabbed" grabs_are free
stop_program

# --- The password window, then a lock opened with the new password --------
fresh_program password
start_program
wait_for 10 visible "KTVR - Main"
old_hash=$(setting Xcryptpass)
fill_password_window marigold tulip7
shot password
xdotool key Tab space
# The question has a "No" ("n"); the box that says the old password is wrong
# has only OK and would stay.
wait_for 5 visible "KTVR Alert"
xdotool key n
question_answered_no() { gone "KTVR Alert" && visible "KTVR - Password" && [[ $(setting Xcryptpass) == "$old_hash" ]]; }
check "Save asks to continue, and No saves nothing" wait_for 3 question_answered_no
xdotool key space
wait_for 5 visible "KTVR Alert"
xdotool key Return
check "the password window closes after Save and Yes" wait_for 5 gone "KTVR - Password"
check "a new salted hash is stored" hash_changed

lock_by_keys
check "the next lock starts" wait_for 8 visible "KTVR - Lock"
check "the new password unlocks it" unlock_with tulip7 new_password_accepted
check "unlocked with the new password" wait_for 5 gone "KTVR - Lock"
check "grabs free after the new password" grabs_are free

# --- The options window puts KTVR into the session's autostart and out ------
entry=$XDG_CONFIG_HOME/autostart/ktvr.desktop
toggle_start_with_session() {
  xdotool windowfocus --sync "$(window_of "KTVR - Main")" key ctrl+o
  wait_for 5 visible "KTVR - Options" || return 1
  eval "$(xdotool getwindowgeometry --shell "$(window_of "KTVR - Options")")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  xdotool key Tab Tab space   # "Launch KTVR on Windows Startup"
  shot "${1:-options}"
  xdotool key Tab Tab Tab space   # "Save"
  wait_for 5 gone "KTVR - Options"
}
check "options saved with start on login" toggle_start_with_session options
check "the autostart entry names the program" grep -qF "Exec=\"$prog/ktvr\"" "$entry"
check "Xchk2 is True" [ "$(setting Xchk2)" = True ]
check "options saved without start on login" toggle_start_with_session options_cleared
check "the autostart entry is gone" [ ! -e "$entry" ]
stop_program

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
