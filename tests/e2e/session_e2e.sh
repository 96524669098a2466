#!/usr/bin/env bash
# End-to-end test of the lock asked for by the session: a stand-in for logind
# (python3-dbusmock's logind template) on a private system bus sends the
# session's Lock and Unlock and the machine's PrepareForSleep; another start
# of the program asks the running copy to lock (ktvr --lock).
# Usage: session_e2e.sh DIST_DIR X_PROBE SCREENSHOT_DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

# --- The private system bus and the login manager on it --------------------
start_login_manager
unlocked() { visible "KTVR - Main" && grabs_are free && gone "KTVR - Lock"; }
# Starts the program and waits until it listens to its session's Lock and the
# machine's PrepareForSleep: the bus daemon lists the match rules it was given.
listening() {
  session_signal_matched Lock &&
    gdbus call --system --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.Debug.Stats.GetAllMatchRules | grep -q "member='PrepareForSleep'"
}
start_listening_program() {
  start_program
  wait_for 15 visible "KTVR - Main" && wait_for 10 listening
}

# --- The command line -------------------------------------------------------
fresh_program session
set_setting Xtimepass 8
help_is_shown() { local out; out=$("$prog/ktvr" --help) && [[ $out == Usage:\ ktvr* && $out == *--lock* ]]; }
check "--help shows the usage and succeeds" help_is_shown
version_is_shown() { [[ $("$prog/ktvr" --version) == "KTVR (ktvr) "[0-9]*.[0-9]* ]]; }
check "--version shows the version and succeeds" version_is_shown
unknown_is_refused() {
  local err status
  err=$("$prog/ktvr" --frobnicate 2>&1 >/dev/null)
  status=$?
  [[ $status -eq 2 && $(wc -l <<<"$err") -eq 1 && $err == *--frobnicate* ]] && gone "KTVR - Main"
}
check "an unknown option is refused with 2 and one line" unknown_is_refused

# --- The session's requests -------------------------------------------------
export XDG_SESSION_ID=c1
check "main window shown at start, the session asked for" start_listening_program
check "a delay on sleep is held while unlocked" wait_for 5 delay_held

# A Lock sent by anyone but the login manager, on the session's own path.
gdbus emit --system --object-path $session --signal org.freedesktop.login1.Session.Lock >/dev/null
# And one sent to the program's own connection alone, which no match rule filters.
program_bus_name=$(bus_name_of "$ktvr")
check "the program is on the system bus" [ -n "$program_bus_name" ]
gdbus emit --system --dest "$program_bus_name" --object-path $session --signal org.freedesktop.login1.Session.Lock >/dev/null
gdbus emit --system --dest "$program_bus_name" --object-path $manager \
  --signal org.freedesktop.login1.Manager.PrepareForSleep true >/dev/null
# Given as long as a real Lock gets to lock (below): nothing locks, and the
# delay stays, which a PrepareForSleep that got through would have let go.
ignored() { ! wait_for 10 visible "KTVR - Lock" && unlocked && delay_held; }
check "a Lock or PrepareForSleep from another sender is ignored" ignored
session_lock
check "the session's Lock locks at once" wait_for 10 lock_up
shot session_locked
check "LockedHint is true while locked" wait_for 5 locked_hint true
check "the delay on sleep is let go once the lock is up" wait_for 5 no_delay
check "the password unlocks" unlock_with marigold
check "the main window is back" wait_for 5 unlocked
check "LockedHint is false after the unlock" wait_for 5 locked_hint false
check "the delay on sleep is held again" wait_for 5 delay_held

sleep_coming true
check "PrepareForSleep(true) locks" wait_for 10 lock_up
check "PrepareForSleep(true) lets the delay go once locked" wait_for 5 no_delay
check "LockedHint is true before the sleep" wait_for 5 locked_hint true
sleep_coming false
check "waking up leaves the lock, and no delay while locked" eval '! wait_for 3 delay_held && lock_up && no_delay'
session_unlock
check "the session's Unlock unlocks" wait_for 5 unlocked
check "LockedHint is false after the session's Unlock" wait_for 5 locked_hint false
check "the delay is held again after the unlock" wait_for 5 delay_held

# SIGTERM while locked: the lock stays, and the program ends after the unlock.
session_lock
wait_for 10 lock_up
kill -TERM "$ktvr"
check "SIGTERM while locked leaves the lock and LockedHint" \
  eval '! wait_for 3 not_running "$ktvr" && lock_up && locked_hint true'
check "the password unlocks after SIGTERM" unlock_with marigold
check "the program then ends" wait_for 10 not_running "$ktvr"
check "and LockedHint is false" wait_for 5 locked_hint false
check "and the delay is let go" wait_for 5 no_delay

# --- ktvr --lock ------------------------------------------------------------
start_listening_program
wait_for 5 delay_held
lock_request_ends_quickly() {
  local start=$SECONDS
  timeout 5 "$prog/ktvr" --lock >>"$work/ktvr.log" 2>&1 && ((SECONDS - start <= 2))
}
check "ktvr --lock with a copy running ends at once" lock_request_ends_quickly
check "and the running copy locks" wait_for 10 lock_up
check "only the one copy runs" [ "$(pgrep -cf "^$prog/ktvr( |$)")" = 1 ]
session_unlock
check "the running copy unlocks" wait_for 5 unlocked
stop_program

unset XDG_SESSION_ID  # found by the process instead
"$prog/ktvr" --lock >>"$work/ktvr.log" 2>&1 &
ktvr=$!
pids+=($ktvr)
check "ktvr --lock with none running starts locked" wait_for 10 lock_up
check "no main window during that locked start" gone "KTVR - Main"
check "LockedHint is true during that locked start" wait_for 5 locked_hint true
shot lock_request_started_locked
check "the session is found by its process: its Unlock unlocks" eval 'session_unlock; wait_for 5 unlocked'
check "LockedHint is false after that unlock" wait_for 5 locked_hint false
stop_program

# --- No login manager --------------------------------------------------------
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/no_bus
start_program
check "without a system bus the program starts" wait_for 10 visible "KTVR - Main"
lock_by_keys
check "and locks by its own countdown" wait_for 10 lock_up
check "and unlocks" unlock_with marigold
stop_program
quiet_without_bus() { ! grep -qi -e dbus -e d-bus -e login1 "$work/ktvr.log"; }
check "nothing about the bus on the terminal" quiet_without_bus

# --- A session the login manager calls Wayland --------------------------------
# Nothing in the environment says so: the login manager's Session.Type does.
set_session_type() {
  login1 --object-path $session --method org.freedesktop.DBus.Mock.UpdateProperties \
    org.freedesktop.login1.Session "{'Type': <'$1'>}" >/dev/null
}
export DBUS_SYSTEM_BUS_ADDRESS=$(head -n 1 "$work/bus_address")
export XDG_SESSION_ID=c1
set_session_type wayland
: >"$work/ktvr.log"
start_listening_program
check "a Wayland session: no delay on sleep" eval '! wait_for 3 delay_held'
sleep_coming true
nothing_at_sleep() { ! wait_for 3 visible "KTVR Alert" && gone "KTVR - Lock" && grabs_are free && no_delay; }
check "a sleep there shows nothing, takes nothing and is not held up" nothing_at_sleep
sleep_coming false
session_lock
check "the session's Lock there is told the system was NOT locked" wait_for 10 visible "KTVR Alert"
nothing_held() { grabs_are free && gone "KTVR - Lock" && no_delay && locked_hint false; }
check "and nothing is held, nor called locked" nothing_held
kill -TERM "$ktvr"
check "SIGTERM while that box is open ends the program at once" wait_for 5 not_running "$ktvr"
check "without a word of ending after an unlock" eval '! grep -q "while locked" "$work/ktvr.log"'
stop_program
set_session_type x11

# --- The lock is on the screen before the machine may sleep --------------------
# At the moment the delay on sleep goes (the login manager sees its
# descriptor closed) and the moment LockedHint is set, the probe looks at the
# whole screen: the lock screen's light grey bands show there, and nothing of
# the desktop (a magenta window of the probe's). Ten locks, by the sleep and
# by the session's Lock in turn, to catch a race. A moment that does not
# show the lock is kept as a picture, named when the check fails.
frames_fifo=$work/frames
mkfifo "$frames_fifo"
rm -f "$shots"/session-moment-*
"$probe" frames "$frames_fifo" "$shots/session-moment" >"$work/frames.out" 2>>"$work/ktvr.log" &
pids+=($!)
wait_for 5 grep -q ready "$work/frames.out"
# Inhibit and SetLockedHint as the template has them, each telling the probe.
login1 --object-path $manager --method org.freedesktop.DBus.Mock.AddMethod org.freedesktop.login1.Manager \
  Inhibit ssss h "
import os
from gi.repository import GLib
r, w = os.pipe()
entry = (args[0], args[1], args[2], args[3], 1000, 123456)
held = globals().setdefault('inhibitors', [])
held.append(entry)
def tell(what, os=os):
    try:
        fifo = os.open('$frames_fifo', os.O_WRONLY | os.O_NONBLOCK)
        os.write(fifo, what.encode() + bytes([10]))
        os.close(fifo)
    except OSError:
        pass
def dropped(fd, condition, os=os, held=held, entry=entry, tell=tell):
    tell('delay')
    os.close(fd)
    held.remove(entry)
    return False
GLib.unix_fd_add_full(GLib.PRIORITY_HIGH, r, GLib.IO_HUP, dropped)
GLib.idle_add(os.close, w)
ret = w
" >/dev/null
login1 --object-path $session --method org.freedesktop.DBus.Mock.AddMethod org.freedesktop.login1.Session \
  SetLockedHint b '' "
import os
if args[0]:
    try:
        fifo = os.open('$frames_fifo', os.O_WRONLY | os.O_NONBLOCK)
        os.write(fifo, b'hint' + bytes([10]))
        os.close(fifo)
    except OSError:
        pass
self.UpdateProperties('org.freedesktop.login1.Session', {'LockedHint': args[0]})
" >/dev/null
start_listening_program
"$probe" calm desktop >/dev/null &
desktop_window=$!
pids+=($desktop_window)
desktop_shown() { [[ $("$probe" colour ff00ff) != count=0* ]]; }
wait_for 5 desktop_shown
moments() { grep -c -e '^delay' -e '^hint' "$work/frames.out"; }
rounds_done=0
for round in 1 2 3 4 5 6 7 8 9 10; do
  wait_for 5 delay_held || break
  seen=$(moments)
  if ((round % 2)); then sleep_coming true; else session_lock; fi
  wait_for 10 lock_up || break
  # Both moments, the delay's and the hint's, for this lock.
  wait_for 5 eval '(( $(moments) >= seen + 2 ))' || break
  session_unlock
  wait_for 5 unlocked || break
  ((round % 2)) && sleep_coming false
  rounds_done=$round
done
echo end >"$frames_fifo"
check "ten locks, each letting the delay go and setting LockedHint once" [ "$rounds_done" = 10 ]
# The bands alone are over a hundred thousand pixels at 1024x768.
lock_at_every_moment() {
  local bad
  bad=$(grep -e '^delay' -e '^hint' "$work/frames.out" | awk '{split($2, m, "="); split($3, g, "="); if (m[2] > 0 || g[2] < 100000) print}')
  [[ -z $bad && $(moments) -ge 20 ]] && return 0
  echo "  the screen at those moments:"
  sed 's/^/    /' "$work/frames.out"
  local picture
  for picture in "$shots"/session-moment-*.ppm; do
    [[ -e $picture ]] && convert "$picture" "${picture%.ppm}.png" && rm -f "$picture" && echo "  kept: ${picture%.ppm}.png"
  done
  return 1
}
check "at each of those moments the screen shows the lock, not the desktop" lock_at_every_moment
stop_program
kill "$desktop_window"

# --- The display ends while locked: the session is locked no more -----------
start_listening_program
session_lock
check "locked once more" wait_for 10 lock_up
wait_for 5 locked_hint true
kill "${pids[0]}"  # the X server
check "with the display gone the program ends" wait_for 10 not_running "$ktvr"
check "and LockedHint is false" wait_for 5 locked_hint false

echo "# $passed passed, $failed failed"
[[ $failed -eq 0 ]]
