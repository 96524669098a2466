#!/usr/bin/env bash
# End-to-end test of the lock's X connections closed by another client of the
# same user (XKillClient: what xkill does, and what the X server's
# grab-breaking key does to the grab's holder) while the display lives: the
# keeper connects again and keeps the lock, a program whose connection went
# is started again into its lock screen, and the password opens the lock in
# the end. The program under a private Xvfb, a second client (x_probe) that
# kills, and a watcher that keeps trying to grab and to see its own window.
# Usage: kill_client_e2e.sh DIST_DIR X_PROBE SCREENSHOT_DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/keeper_lib.sh"

nothing_got_through() { grep -q '^grabbed=0 seen=0 rounds=[1-9]' "$work/watch"; }
same_keeper() { [[ $(keeper_of) == "$keeper" ]]; }
# The keeper has connected again N times, and its cover is up. (Window ids
# tell nothing here: a new connection gets the slot of the one killed, and
# with it the same ids.)
cover_again() { [ "$(logged "connected again")" -ge "$1" ] && visible "KTVR - Cover"; }
keeper_holds() { keeper_entry && grabs_are taken && visible "KTVR - Cover"; }

# Every 20 ms, how many processes of the program's folder run: the program,
# its keeper, a program started again.
start_counting() {
  : >"$work/counts"
  (while :; do
    pgrep -fc "^$prog/ktvr" >>"$work/counts"
    sleep 0.02
  done) &
  counter=$!
  pids+=($counter)
}
stop_counting() { kill "$counter" 2>/dev/null; wait "$counter" 2>/dev/null; }
never_none() { [[ -s $work/counts ]] && ! grep -qx 0 "$work/counts"; }

# A locked start over a magenta window; the program in $ktvr, its keeper in
# $keeper.
locked_program() {  # NAME
  : >"$work/ktvr.log"
  fresh_program "$1"
  set_setting Xchk1 True
  set_setting Xtimepass 30
  "$probe" calm "Calm" >"$work/calm" &
  calm_window=$!
  pids+=($calm_window)
  wait_for 5 grep -q ready "$work/calm"
  start_program
  check "$1: locked" wait_for 15 lock_up
  keeper=$(keeper_of)
}
end_program() {
  stop_program
  kill "$calm_window" 2>/dev/null
  pkill -f "^$prog/ktvr" 2>/dev/null
  wait_for 5 gone "KTVR - Lock"
}

# Kills the clients of the lock window and of the cover at once, and waits
# until a program started again holds the lock (the Nth return) in a cover of
# the same keeper's, connected again for the Nth time.
back() { taken_back_times "$1" && cover_again "$1" && lock_up; }
both_killed() {  # NAME N
  "$probe" kill "$(window_of "KTVR - Lock")" "$(window_of "KTVR - Cover")"
  check "$1: the lock screen is back and holds the grabs" wait_for 15 back "$2" || program_log
  check "$1: the same keeper keeps the lock" same_keeper
}

# --- The cover's client killed: the program holds grabs and lock screen
# throughout, and the keeper puts its cover back under them.
locked_program cover-killed
start_watch
sleep 0.3
check "cover killed: the server closes the keeper's connection" "$probe" kill "$(window_of "KTVR - Cover")"
check "cover killed: the keeper connects again and its cover comes back" wait_for 5 cover_again 1
check "cover killed: the same keeper" same_keeper
check "cover killed: the lock screen is up in it and holds the grabs" wait_for 5 lock_up
sleep 0.3
stop_watch
check "cover killed: no grab and no pixel of another window got through" nothing_got_through
shot cover_killed
# The keeper connected again still takes the lock over when the program ends.
kill -9 "$ktvr"
check "cover killed, then the program: it comes back and takes the lock back" wait_for 15 taken_back_times 1
check "cover killed, then the program: its lock screen holds the grabs" wait_for 15 lock_up
ktvr=$(relaunched)
check "cover killed: the password opens the lock" unlock_with marigold cover_killed_accepted
check "cover killed: unlocked, and no cover is left" wait_for 5 eval 'lock_gone_and_free && gone "KTVR - Cover"'
check "cover killed: the keeper answered the unlock" eval '! grep -q "the lock keeper does not answer" "$work/ktvr.log"'
end_program

# --- The cover's client killed while the keeper holds the grabs for a
# program on its way back (started again slowly, to be sure of it): the
# keeper takes them again at once, and the program takes the lock back from
# the keeper as it is now.
locked_program holding
mv "$prog/ktvr" "$prog/ktvr.real"
printf '#!/bin/sh\nsleep 2\nexec "$0.real" "$@"\n' >"$prog/ktvr"
chmod +x "$prog/ktvr"
kill -9 "$ktvr"
check "killed while holding: the keeper holds the grabs" wait_for 5 grep -q "grabs held" "$work/ktvr.log"
"$probe" kill "$(window_of "KTVR - Cover")"
check "killed while holding: the keeper connects again, its cover back, its grabs held" \
  wait_for 5 eval 'cover_again 1 && grabs_are taken'
check "killed while holding: the program was not back yet" eval '! taken_back_times 1'
check "killed while holding: the program comes back and takes the lock back" wait_for 15 taken_back_times 1
check "killed while holding: its lock screen holds the grabs" wait_for 15 lock_up
check "killed while holding: the same keeper" same_keeper
ktvr=$(pgrep -f "^$prog/ktvr.real --locked\$" | head -1)
check "killed while holding: the password opens the lock" unlock_with marigold holding_accepted
check "killed while holding: unlocked, and no cover is left" wait_for 5 eval 'lock_gone_and_free && gone "KTVR - Cover"'
end_program

# --- Lock window's and cover's clients killed at once, five times, each a
# while after the last: every time the keeper connects again, takes the
# grabs, and starts the program again into its lock screen.
locked_program both-killed
start_counting
first=$ktvr
for trial in 1 2 3 4 5; do
  killed_at=$SECONDS
  both_killed "both killed, $trial of 5" $trial
  if [[ $trial == 1 ]] && wait_for 5 not_running "$first"; then
    wait "$first"
    echo "  the first program ended with status $?"
  fi
  # Ends of the program within ten seconds count towards giving it up.
  while ((SECONDS < killed_at + 6)); do sleep 0.1; done
done
stop_counting
check "both killed five times: never a moment without a process of the lock" never_none
check "both killed five times: the keeper did not take the password" eval '! keeper_entry'
ktvr=$(relaunched)
check "both killed five times: the password opens the lock" unlock_with marigold both_killed_accepted
check "both killed five times: unlocked, and no cover is left" wait_for 5 eval 'lock_gone_and_free && gone "KTVR - Cover"'
end_program

# --- Killed at once three times within ten seconds: the keeper takes the
# password itself, and keeps it, and what was typed, when its own client is
# killed meanwhile.
locked_program own-entry
start_counting
both_killed "quickly killed, 1 of 3" 1
both_killed "quickly killed, 2 of 3" 2
"$probe" kill "$(window_of "KTVR - Lock")" "$(window_of "KTVR - Cover")"
check "three ends within ten seconds: the keeper takes the password" wait_for 10 keeper_holds
check "three ends within ten seconds: no program runs" eval '[ -z "$(relaunched)" ]'
xdotool type --delay 20 "mari"
check "the keeper's entry: its client killed" "$probe" kill "$(window_of "KTVR - Cover")"
check "the keeper's entry: its cover comes back, and the keeper holds the grabs" \
  wait_for 5 eval 'cover_again 4 && grabs_are taken'
check "the keeper's entry: the same keeper" same_keeper
stop_counting
check "three ends and a kill: never a moment without a process of the lock" never_none
shot own_entry_killed
xdotool type --delay 20 "gold"
xdotool key Return
check "the keeper's entry: the rest of the password opens the lock" wait_for 5 eval 'grabs_are free && gone "KTVR - Cover"'
check "the keeper's entry: the keeper ends after the unlock" wait_for 5 keeper_gone
end_program

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
