#!/usr/bin/env bash
# End-to-end test of the lock keeper: no single process's end while locked
# opens the desktop. The program under a private Xvfb, a second X client
# (x_probe) that keeps trying to grab and to see its own window, and kills.
# Usage: keeper_e2e.sh DIST_DIR X_PROBE SCREENSHOT_DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

keeper_of() { pgrep -f "^$prog/ktvr-keeper " | head -1; }
relaunched() { pgrep -fx "$prog/ktvr --locked" | head -1; }
# The keeper has taken keyboard and pointer after the Nth end of a program.
keeper_took_over() { [ "$(grep -c 'ended while locked; grabs held' "$work/ktvr.log")" -ge "$1" ]; }
nothing_got_through() { grep -q '^grabbed=0 seen=0 rounds=[1-9]' "$work/watch"; }
no_keys_reached_probe() { [ "$(grep -vc ready "$work/keys")" = 0 ]; }

lock_gone_and_free() { gone "KTVR - Lock" && grabs_are free; }

# A locked start, with a client's window on the screen before it.
locked_program() {
  : >"$work/ktvr.log"  # each case reads its own log
  fresh_program "$1"
  set_setting Xchk1 True
  set_setting Xtimepass 30
  : >"$work/keys"
  "$probe" calm "Calm" >"$work/calm" &
  calm_window=$!
  pids+=($calm_window)
  wait_for 5 grep -q ready "$work/calm"
  # A pushy client: takes the focus and raises itself every 20 ms.
  "$probe" window "Probe" "$work/keys" &
  probe_window=$!
  pids+=($probe_window)
  wait_for 5 grep -q ready "$work/keys"
  start_program
  wait_for 10 lock_up
}
end_program() {
  stop_program
  kill "$probe_window" "$calm_window" 2>/dev/null
  pkill -f "^$prog/ktvr" 2>/dev/null
  wait_for 5 gone "KTVR - Lock"
}

# --- The program killed while locked: the keeper keeps the lock and brings
# the program back into its lock screen.
for sig in KILL ABRT; do
  locked_program "kill-$sig"
  check "SIG$sig: a locked start, with a keeper beside the program" [ -n "$(keeper_of)" ]
  start_watch
  sleep 0.3
  takeovers=$(grep -c 'ended while locked; grabs held' "$work/ktvr.log")
  kill -s "$sig" "$ktvr"
  check "SIG$sig: the program ends" wait_for 5 not_running "$ktvr"
  xdotool type --delay 20 "abc"
  check "SIG$sig: the keeper takes keyboard and pointer" wait_for 5 keeper_took_over $((takeovers + 1))
  check "SIG$sig: the program comes back into its lock screen" wait_for 15 relaunched
  taken_back() { grep -q "the program has taken the lock back" "$work/ktvr.log"; }
  check "SIG$sig: and takes the lock back from the keeper" wait_for 15 taken_back
  check "SIG$sig: its lock screen is up and holds the grabs" wait_for 15 lock_up
  sleep 0.2
  stop_watch
  # From the kill to the lock screen back: never a moment without a grab.
  check "SIG$sig: no grab and no pixel of another window got through" nothing_got_through
  shot "relaunched_$sig"
  check "SIG$sig: no key reached the other client" no_keys_reached_probe
  ktvr=$(relaunched)
  check "SIG$sig: the password still unlocks" unlock_with marigold "relaunched_accepted_$sig"
  check "SIG$sig: unlocked: lock screen gone and grabs free" wait_for 5 lock_gone_and_free
  check "SIG$sig: the main window is back" wait_for 5 visible "KTVR - Main"
  end_program
done

# --- SIGSEGV and SIGTERM sent by another process are requests to end: the
# lock holds, and the program ends after the unlock.
locked_program sent-signals
kill -SEGV "$ktvr"
kill -TERM "$ktvr"
sleep 1
check "SIGSEGV and SIGTERM sent while locked: the program keeps the lock" lock_up
check "SIGSEGV and SIGTERM sent while locked: still the same program" running "$ktvr"
check "after them the password unlocks" unlock_with marigold
check "and then the program ends, and its keeper with it" wait_for 5 not_running "$ktvr"
keeper_gone() { [ -z "$(keeper_of)" ]; }
check "no keeper is left" wait_for 5 keeper_gone
check "the desktop is free" grabs_are free
end_program

# --- The keeper killed while locked: the program keeps the lock and starts a
# new keeper, which then keeps it when the program is killed too.
locked_program keeper-killed
first_keeper=$(keeper_of)
start_watch
kill -9 "$first_keeper"
new_keeper() { local k; k=$(keeper_of); [[ -n $k && $k != "$first_keeper" ]]; }
check "keeper killed: the program starts a new one" wait_for 5 new_keeper
check "keeper killed: the lock holds meanwhile" lock_up
sleep 0.3
takeovers=$(grep -c 'ended while locked; grabs held' "$work/ktvr.log")
kill -9 "$ktvr"
check "then the program killed: the new keeper takes over" wait_for 5 keeper_took_over $((takeovers + 1))
check "then the program killed: it comes back into its lock screen" wait_for 15 relaunched
check "then the program killed: its lock screen holds the grabs" wait_for 15 lock_up
sleep 0.5
stop_watch
check "keeper and program killed: nothing got through" nothing_got_through
ktvr=$(relaunched)
check "keeper and program killed: the password unlocks" unlock_with marigold
check "keeper and program killed: unlocked" wait_for 5 lock_gone_and_free
end_program

# --- A program that cannot come back: the keeper takes the password itself
locked_program gives-up
start_watch
kill -9 "$ktvr"
# Each program the keeper starts is killed as soon as it shows: a new one,
# not the last one killed, which may still be on its way out.
killed=$ktvr
another_program() { local p; p=$(relaunched); [[ -n $p && $p != "$killed" ]]; }
for round in 1 2; do
  wait_for 15 another_program && killed=$(relaunched) && kill -9 "$killed"
done
keeper_entry() { grep -q "the keeper takes the password" "$work/ktvr.log"; }
check "three ends within ten seconds: the keeper takes the password" wait_for 10 keeper_entry
keeper_entry || tail -20 "$work/ktvr.log"
check "the keeper holds keyboard and pointer" wait_for 3 grabs_are taken
check "no program is started any more" wait_for 3 test -z "$(relaunched)"
xdotool type --delay 20 "wrong"
xdotool key Return
sleep 0.5
shot keeper_wrong_password
check "a wrong password leaves the lock up" grabs_are taken
stop_watch
check "the keeper's own lock: nothing got through" nothing_got_through
xdotool type --delay 20 "marigold"
xdotool key Return
check "the right password unlocks" wait_for 5 grabs_are free
check "the keeper ends after the unlock" wait_for 5 keeper_gone
check "no key reached the other client" no_keys_reached_probe
end_program

# --- A locked start that turns out to be no lock: the keeper, which took the
# desktop at once, lets go before the program's message, which can then be
# answered.
fresh_program unreadable
set_setting Xchk1 True
set_setting Xcryptpass '$argon2id$v=19$m=3072,t=24,p=1$damaged'
start_program
check "a stored password that cannot be read: the message shows" wait_for 10 visible "KTVR Alert"
check "and nothing holds keyboard and pointer meanwhile" grabs_are free
shot unreadable_at_locked_start
xdotool key Return
check "the message is answered, and the main window comes" wait_for 5 visible "KTVR - Main"
check "no lock screen" gone "KTVR - Lock"
stop_program

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
