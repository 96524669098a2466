#!/usr/bin/env bash
# End-to-end test of the lock keeper: no single process's end while locked
# opens the desktop. The program under a private Xvfb, a second X client
# (x_probe) that keeps trying to grab and to see its own window, and kills.
# Usage: keeper_e2e.sh DIST_DIR X_PROBE SCREENSHOT_DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/keeper_lib.sh"

# The keeper has taken keyboard and pointer after the Nth end of a program.
keeper_took_over() { [ "$(grep -c 'ended while locked; grabs held' "$work/ktvr.log")" -ge "$1" ]; }
nothing_got_through() { grep -q '^grabbed=0 seen=0 rounds=[1-9]' "$work/watch"; }
# A second looker, at the lock screen's top band only, as often as it can.
start_band_watch() {
  rm -f "$work/band-stop" "$work/band"
  "$probe" band "$work/band-stop" >"$work/band" 2>>"$work/ktvr.log" &
  band_watcher=$!
  pids+=($band_watcher)
}
stop_band_watch() {
  touch "$work/band-stop"
  wait "$band_watcher" 2>/dev/null
  echo "  band: $(cat "$work/band")"
}
lock_look_stayed() { grep -q '^bare=0 looks=[1-9]' "$work/band"; }
no_keys_reached_probe() { [ "$(grep -vc ready "$work/keys")" = 0 ]; }


# A locked start, with a client's window on the screen before it; the stored
# password HASH in place of the shipped one, when given.
locked_program() {  # NAME [HASH]
  : >"$work/ktvr.log"  # each case reads its own log
  fresh_program "$1"
  set_setting Xchk1 True
  set_setting Xtimepass 30
  [[ -n ${2:-} ]] && set_setting Xcryptpass "$2"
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
  start_band_watch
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
  stop_band_watch
  # From the kill to the lock screen back: never a moment without a grab.
  check "SIG$sig: no grab and no pixel of another window got through" nothing_got_through
  # Nor without the lock screen's look: the keeper's cover shows it while the
  # program is gone.
  check "SIG$sig: the lock screen's look stays on the screen throughout" lock_look_stayed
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
# The keeper's cover goes with it, and the lock screen, which lived in it,
# is mapped again in the program's own hold of the overlay a moment later;
# the grabs stay taken throughout, and the watcher (checked below) sees no
# pixel of another window meanwhile.
check "keeper killed: the grabs hold meanwhile" grabs_are taken
check "keeper killed: the lock screen is back at once" wait_for 5 lock_up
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

# --- A program that cannot come back: the keeper takes the password itself,
# starts no other, and the session's Unlock opens its lock too.
# Every program the keeper starts, and any box of the program's, as seen by
# a sampler outside them all.
start_sampling() {
  : >"$work/returns"
  : >"$work/boxes"
  (while :; do
    relaunched >>"$work/returns"
    visible "KTVR Alert" && echo box >>"$work/boxes"
    sleep 0.05
  done) &
  sampler=$!
  pids+=($sampler)
}
stop_sampling() { kill "$sampler" 2>/dev/null; wait "$sampler" 2>/dev/null; }
programs_seen() { sort -u "$work/returns" | grep -c .; }
another_start() { [[ $(starts_logged) -gt $1 || $(programs_seen) -gt $1 ]]; }
# The keeper listens to the session's Unlock: the bus daemon lists the match
# rule for its own connection.
keeper_listens() {
  local name
  name=$(bus_name_of "$(keeper_of)") || return 1
  gdbus call --system --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.Debug.Stats.GetAllMatchRules |
    grep -o "'$name': \[[^]]*\]" | grep -q "member='Unlock'.*path='$session'\|path='$session'.*member='Unlock'"
}

start_login_manager
export XDG_SESSION_ID=c1

# The program cannot lock once started again: it says so at once, the keeper
# takes the password, and no program is started after it. The 10-second limit
# for taking the lock over is waited out, and more: a program that kept being
# started would show meanwhile.
given_up_on() {  # NAME: what made the program unable to come back
  check "$1: the keeper takes the password" wait_for "$2" keeper_entry
  keeper_entry || tail -20 "$work/ktvr.log" | sed 's/^/  log: /'
  check "$1: the keeper holds keyboard and pointer" wait_for 3 grabs_are taken
  check "$1: the program was started again once" [ "$(starts_logged)" = 1 ]
  check "$1: and no other program is started" eval '! wait_for 13 another_start 1'
  check "$1: no program is running" [ -z "$(relaunched)" ]
}

# Another copy of the program takes the claim the moment the locked one
# ends: the one started again finds a copy running, says so to the keeper
# instead of showing its box, and ends. (A settings file damaged while locked
# no longer does it: the program started again locks with the stored
# password the keeper kept.)
locked_program claim-held
start_watch
start_sampling
claim=$(ls "$XDG_RUNTIME_DIR"/ktvr-"$(id -u)"-*.lock | head -1)
# Held by flock itself (-o: not by the command it runs), waited for until free.
flock -o "$claim" sleep 600 &
claimer=$!
pids+=($claimer)
sleep 0.2
kill -9 "$ktvr"
given_up_on "claim held" 15
# Told by the program itself on its way out, and by the keeper as it takes the
# message (a refusal, not the time-out, is what gave the lock to the keeper).
refusal_told() { grep -q -e "the program cannot lock" -e "the lock cannot be taken back" "$work/ktvr.log"; }
check "claim held: the program started again said it cannot lock" refusal_told ||
  tail -25 "$work/ktvr.log" | sed 's/^/  log: /'
stop_sampling
check "claim held: no box of the program's was ever shown" [ ! -s "$work/boxes" ]
shot keeper_entry_claim_held
check "claim held: the keeper listens to the session's Unlock" wait_for 5 keeper_listens
# An Unlock from anyone but the login manager: broadcast on the session's
# path, and sent to the keeper's connection alone, which no match rule filters.
gdbus emit --system --object-path $session --signal org.freedesktop.login1.Session.Unlock >/dev/null
gdbus emit --system --dest "$(bus_name_of "$(keeper_of)")" --object-path $session \
  --signal org.freedesktop.login1.Session.Unlock >/dev/null
# Given as long as the real Unlock gets to open it (below).
check "claim held: an Unlock from another sender is ignored" eval '! wait_for 5 opened_by_keeper'
stop_watch
check "claim held: nothing got through" nothing_got_through
session_unlock
check "claim held: the session's Unlock opens the keeper's lock" wait_for 5 opened_by_keeper
check "claim held: the keeper says how it was opened" grep -q "the session was unlocked; unlocked" "$work/ktvr.log"
check "claim held: LockedHint is false after it" wait_for 5 locked_hint false
check "claim held: no key reached the other client" no_keys_reached_probe
kill $(pgrep -P "$claimer") "$claimer" 2>/dev/null
end_program

# A settings file of 40 MiB: the program started again either reads it and
# takes the lock back, or refuses it (and the keeper takes the password);
# either way it is started once, shows no box, and the session's Unlock
# opens whichever lock holds.
locked_program huge-settings
start_sampling
{ printf 'Xpadding='; head -c 40M /dev/zero | tr '\0' 'x'; printf '\r\n'; } >>"$prog/ktvr.ini"
kill -9 "$ktvr"
came_back_or_given_up() { keeper_entry || grep -q "the program has taken the lock back" "$work/ktvr.log"; }
check "40 MiB settings file: the program takes the lock back, or the keeper the password" \
  wait_for 15 came_back_or_given_up
check "40 MiB settings file: the keyboard and pointer are held" wait_for 5 grabs_are taken
check "40 MiB settings file: no other program is started" eval '! wait_for 13 another_start 1'
stop_sampling
check "40 MiB settings file: no box of the program's was ever shown" [ ! -s "$work/boxes" ]
if keeper_entry; then
  check "40 MiB settings file: the keeper listens to the session's Unlock" wait_for 5 keeper_listens
  session_unlock
  check "40 MiB settings file: the session's Unlock opens the keeper's lock" wait_for 5 opened_by_keeper
else
  ktvr=$(relaunched)
  check "40 MiB settings file: the program listens to the session's Unlock" wait_for 10 session_signal_matched Unlock
  session_unlock
  check "40 MiB settings file: the session's Unlock opens the program's lock" wait_for 5 lock_gone_and_free
fi
end_program

# A program started again that never takes the lock back (it stops itself
# before it runs): ended at the 10-second limit, and not started again.
locked_program never-back
start_watch
mv "$prog/ktvr" "$prog/ktvr.real"
printf '#!/bin/sh\nkill -STOP $$\nexec "$0.real" "$@"\n' >"$prog/ktvr"
chmod +x "$prog/ktvr"
start_sampling
kill -9 "$ktvr"
given_up_on "a program that never takes the lock back" 20
stop_sampling
check "it did not take the lock back" eval '! grep -q "the program has taken the lock back" "$work/ktvr.log"'
xdotool type --delay 20 "wrong"
xdotool key Return
sleep 0.5
shot keeper_wrong_password
check "a wrong password leaves the keeper's lock up" grabs_are taken
stop_watch
check "the keeper's own lock: nothing got through" nothing_got_through
xdotool type --delay 20 "marigold"
xdotool key Return
check "the right password unlocks" wait_for 5 grabs_are free
check "the keeper ends after the unlock" wait_for 5 keeper_gone
check "no key reached the other client" no_keys_reached_probe
end_program

# A program that takes the lock back and keeps ending: three ends within ten
# seconds, and the keeper takes the password. No XDG_SESSION_ID this time:
# the keeper finds its session by its process.
unset XDG_SESSION_ID
locked_program quick-ends
three_quick_ends "programs that took the lock back" 10
check "three ends within ten seconds: the keeper takes the password" wait_for 5 keeper_entry
check "three ends within ten seconds: no fourth program" eval '[ "$(starts_logged)" = 2 ] && [ -z "$(relaunched)" ]'
check "three ends within ten seconds: the keeper listens to the session's Unlock" wait_for 5 keeper_listens
session_unlock
check "three ends within ten seconds: the session's Unlock opens the keeper's lock" wait_for 5 opened_by_keeper
end_program

export XDG_SESSION_ID=c1

# A password nobody knows (a stored hash changed by hand, though well formed)
# when the lock is taken: the program started again locks with it too, and
# the session's Unlock opens its lock.
hash=$(sed -n 's/^Xcryptpass=//p' "$dist/ktvr.ini" | tr -d '\r')
locked_program unknown-password "${hash%????}AAAA"
kill -9 "$ktvr"
check "changed hash: the program comes back into its lock screen" wait_for 15 relaunched
check "changed hash: and takes the lock back" wait_for 15 taken_back
check "changed hash: its lock screen holds the grabs" wait_for 15 lock_up
ktvr=$(relaunched)
check "changed hash: the program listens to the session's Unlock" wait_for 10 session_signal_matched Unlock
session_unlock
check "changed hash: the session's Unlock opens the lock" wait_for 5 lock_gone_and_free
check "changed hash: the main window is back" wait_for 5 visible "KTVR - Main"
end_program
unset XDG_SESSION_ID
unset DBUS_SYSTEM_BUS_ADDRESS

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
