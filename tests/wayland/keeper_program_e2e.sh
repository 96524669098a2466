#!/usr/bin/env bash
# The Wayland keeper with a program that talks to it: a fake program
# (tests/keeper/fake_wayland_program.py) starts ktvr-keeper as the program
# does, which becomes ktvr-keeper-wayland in this Wayland session. The
# program's screen shows on every output once "locked" is answered, typed
# keys reach the program as "key" messages and not the focused client, and
# "unlock" unlocks. A held lock ("hold") shows the keeper's screen until the
# program's "lock". kill -9 of the program while locked keeps the session
# locked: the keeper starts it again and hands the lock back to it. A program
# that stops answering "ping" is ended, and the keeper's own entry takes the
# password and unlocks (with the keys typed since the unanswered question),
# as it does after a program started again that says it cannot lock, and
# after a program that ended three times in ten seconds. The program ending unlocked ends the keeper.
# Without a display, or on a compositor without the session lock, the hello
# says so and "lock" is refused with the reason's code.
# Usage: keeper_program_e2e.sh SHOTS_DIR DIST_DIR
# Exit status 77 (a skip) only when the compositor cannot be built here.
here=$(cd "$(dirname "$0")" && pwd)
dist=$2
source "$here/lib.sh" "${1:-${TMPDIR:-/tmp}/ktvr-wayland-shots}"
source "$here/../support/login_manager.sh"
[[ -x $dist/ktvr-keeper-wayland ]] || { echo "# SKIP: no ktvr-keeper-wayland in $dist"; exit 77; }
[[ -f $dist/ktvr.ini ]] || { echo "not ok - no ktvr.ini in $dist"; exit 1; }

# The program folder, the fake program in it, and its working folder, all
# the lock user's. ktvr.ini's password is the initial one.
prog=$work/prog
fake=$work/fake
mkdir -p "$prog" "$fake"
cp "$dist/ktvr-keeper" "$dist/ktvr-keeper-wayland" "$dist/ktvr.ini" "$prog/"
cp "$here/../keeper/fake_wayland_program.py" "$prog/"
mkfifo "$fake/commands"
: >"$fake/log"
echo 5D2A8F >"$fake/return"
((${#as_lock_user[@]})) && chown -R "$lock_user" "$prog" "$fake"
program_colour='#2a5d8f' return_colour='#5d2a8f' teal='#008080'

# A command to the fake program that is running now.
say() { echo "$1" >"$fake/commands"; }
fake_pid() { cat "$fake/pid"; }
# logged PID TEXT: the program PID got the message TEXT (a whole message).
logged() { grep -qxF "$1 < $2" "$fake/log"; }
# The colours of OUTPUT, sorted, on one line.
colours_of() { shot "$1-all" "$1" && colours "$shots/$1-all.png" | sort | tr '\n' ' '; }
# start_own_client COMMAND...: as start_lock_client, but as the test's own user.
start_own_client() {
  "$@" >>"$work/lock-client.log" 2>&1 &
  lock_pid=$!
  pids+=($lock_pid)
}
# program_locks NAME [START]: for the case NAME, a new fake program (started
# by START, start_lock_client unless named) hears its keeper's hello, then
# locks the session showing its screen. Its pid in $lock_pid.
program_locks() {
  "${2:-start_lock_client}" env FAKE_DIR="$fake" "$prog/fake_wayland_program.py" "$prog/ktvr-keeper" "$prog/ktvr.ini"
  check "$1: the keeper says hello wayland" wait_for 10 logged "$lock_pid" "hello wayland 1"
  say password
  say "plain ${program_colour#\#}"
  say lock
  check "$1: locked by the program" wait_for 10 logged "$lock_pid" locked
}

# --- Where the session cannot be locked: said in the hello, and "lock" refused ---
export WAYLAND_DISPLAY=wayland-none
start_lock_client env FAKE_DIR="$fake" "$prog/fake_wayland_program.py" "$prog/ktvr-keeper" "$prog/ktvr.ini"
nodisplay=$lock_pid
check "no display: the keeper says hello wayland 0" wait_for 10 logged "$nodisplay" "hello wayland 0"
say lock
check "and refuses the lock with code 1" wait_for 10 logged "$nodisplay" "refused 1"
kill -9 "$nodisplay"
unset WAYLAND_DISPLAY
if start_system_compositor; then
  start_lock_client env FAKE_DIR="$fake" "$prog/fake_wayland_program.py" "$prog/ktvr-keeper" "$prog/ktvr.ini"
  noprotocol=$lock_pid
  check "a compositor without the session lock: hello wayland 0" wait_for 10 logged "$noprotocol" "hello wayland 0"
  say lock
  check "and the lock refused with code 3" wait_for 10 logged "$noprotocol" "refused 3"
  kill -9 "$noprotocol"
  stop_compositor
fi
start_compositor
start_key_logger
start_login_manager
export XDG_SESSION_ID=c1

start_lock_client env FAKE_DIR="$fake" "$prog/fake_wayland_program.py" "$prog/ktvr-keeper" "$prog/ktvr.ini"
first=$lock_pid
check "the keeper says hello wayland" wait_for 10 logged "$first" "hello wayland 1"

# --- The program's lock ---------------------------------------------------------
say password
say "plain ${program_colour#\#}"
check "unlocked, the screen sent is kept, not shown" eval '! every_output_covered'
say lock
check "the keeper answers locked" wait_for 10 logged "$first" locked
check "every output shows the program's screen" wait_for 10 every_output_shows "$program_colour"
check "a key typed while locked does not reach the client" no_key_reaches_client
type_text "a.Z"
check "typed keys reach the program as key messages (keysym and text)" \
  wait_for 5 eval 'logged $first "key 97 a" && logged $first "key 46 ." && logged $first "key 90 Z"'
check "a key press asks the program ping, which it answers" \
  eval 'logged $first ping && grep -qxF "$first > pong" "$fake/log"'
# HEADLESS-1, 1024x768 at the layout's left, shows the design at its size,
# centred: its point 400,300 is the layout's 507,379; the layout is 1664x768.
python3 "$here/click.py" 507 379 1664 768
check "a click on a lock surface reaches the program at its design point" wait_for 5 logged "$first" "click 400 300"
say "field ${program_colour#\#}"
check "a new screen is drawn at once: the field's box and frame show on every output" \
  wait_for 10 eval '[[ $(colours_of HEADLESS-1) == "$program_colour #808080 #e0e0e0 #ffffff " &&
                      $(colours_of HEADLESS-2) == "$program_colour #808080 #e0e0e0 #ffffff " ]]'
shot program-screen
say "screen nonsense"
check "a malformed screen is ignored, the lock holds" eval 'sleep 0.5 && running $first && no_key_reaches_client'
say unlock
check "the keeper answers unlocked" wait_for 10 logged "$first" unlocked
check "unlocked, keys reach the client again" session_unlocked

# --- A locked start: the keeper holds the lock until the program's lock ---------
say password
say hold
check "hold: every output shows the keeper's own screen" wait_for 10 every_output_mostly "$teal"
pings=$(grep -cxF "$first < ping" "$fake/log") keys=$(grep -c "^$first < key " "$fake/log")
type_text "h"
check "hold: a key asks the program ping" wait_for 5 eval '(($(grep -cxF "$first < ping" "$fake/log") > pings))'
check "hold: and goes nowhere, not to the program" eval '(($(grep -c "^$first < key " "$fake/log") == keys))'
check "hold: no key reaches the client" no_key_reaches_client
say "plain ${program_colour#\#}"
say lock
check "the program's lock over the held one is answered locked" \
  wait_for 10 eval '(($(grep -cxF "$first < locked" "$fake/log") == 2))'
check "and its screen shows at once" wait_for 10 every_output_shows "$program_colour"

# --- The program killed while locked: started again, it takes the lock back -----
check "the program's screen shows again" wait_for 10 every_output_shows "$program_colour"
start_key_watcher
sleep 0.3
kill -9 "$first"
check "the keeper starts the program again" wait_for 10 eval '[[ $(fake_pid) != "$first" ]]'
second=$(fake_pid)
check "the program started again gets hello wayland and the password" \
  wait_for 10 eval 'logged $second "hello wayland 1" && grep -q "^$second < password ." "$fake/log"'
check "its lock is answered locked at once, and its screen shows" \
  eval 'wait_for 10 logged $second locked && wait_for 10 every_output_shows "$return_colour"'
check "no key typed from before the kill to now reached the client" stop_key_watcher
type_text "k"
check "keys go to the program started again" wait_for 5 logged "$second" "key 107 k"
check "no key reaches the client under it" no_key_reaches_client
shot taken-back

# --- A program that stops answering: the keeper's own entry -------------------
say mute
start_key_watcher
check "a program that does not answer ping is ended within seconds" wait_for 10 not_running "$second"
check "no key reached the client meanwhile" stop_key_watcher
# The watcher's last word ended with Escape: the entry is empty, the cover calm.
check "the keeper's own screen shows on every output" wait_for 10 every_output_mostly "$teal"
check "no key reaches the client under the keeper's own entry" no_key_reaches_client
shot own-entry
type_line "marigold"
check "the keeper's own entry unlocks with the program's password" wait_for 10 session_unlocked
check "the keeper has ended" wait_for 10 eval '! pgrep -u "$lock_user" -f ktvr-keeper-wayland'
shot unlocked

# --- The program ending unlocked ends the keeper ---------------------------------
start_lock_client env FAKE_DIR="$fake" "$prog/fake_wayland_program.py" "$prog/ktvr-keeper" "$prog/ktvr.ini"
third=$lock_pid
check "a new keeper says hello wayland" wait_for 10 logged "$third" "hello wayland 1"
kill -9 "$third"
check "the program killed unlocked: the keeper ends" wait_for 10 eval '! pgrep -u "$lock_user" -f ktvr-keeper-wayland'

# --- A program started again that cannot lock: the keeper's own entry -----------
program_locks "cannot lock when started again"
fourth=$lock_pid
touch "$fake/refuse"
kill -9 "$fourth"
check "the program started again gets hello and password, and says it cannot lock" \
  wait_for 10 eval '[[ $(fake_pid) != "$fourth" ]] && logged $(fake_pid) "hello wayland 1" &&
                    grep -qxF "$(fake_pid) > refused" "$fake/log"'
check "the keeper hears it and takes the password" \
  wait_for 10 grep -q "the program cannot lock" "$work/lock-client.log"
check "the keeper's own screen shows" wait_for 10 every_output_mostly "$teal"
check "no key reaches the client" no_key_reaches_client
type_line "marigold"
check "the keeper's own entry unlocks" wait_for 10 session_unlocked
check "and the keeper ends" wait_for 10 eval '! pgrep -u "$lock_user" -f ktvr-keeper-wayland'

# --- The password typed to a program that has stopped answering ----------------
program_locks "will stop answering"
sixth=$lock_pid
check "its screen shows" wait_for 10 every_output_shows "$program_colour"
say mute
type_line "marigold"
check "the program that does not answer is ended" wait_for 10 not_running "$sixth"
check "the keys typed since the question unlock through the keeper's own entry" wait_for 10 session_unlocked
check "and the keeper ends" wait_for 10 eval '! pgrep -u "$lock_user" -f ktvr-keeper-wayland'

# --- A program that keeps ending: three ends in ten seconds, then the password ---
# It runs as the test's own user, as the login manager's stand-in does: its
# private bus takes no other user.
rm -f "$fake/refuse"
program_locks "keeps ending" start_own_client
holder=$lock_pid
for end in 1 2; do
  kill -9 "$holder"
  check "end $end: the program is started again and takes the lock back" \
    wait_for 10 eval '[[ $(fake_pid) != "$holder" ]] && logged $(fake_pid) locked'
  holder=$(fake_pid)
done
kill -9 "$holder"
check "the third end within ten seconds: no program is started again" \
  eval 'sleep 1 && [[ $(fake_pid) == "$holder" ]] && ! pgrep -f "python3 $prog/fake_wayland_program" >/dev/null'
check "the keeper's own screen shows" wait_for 10 every_output_mostly "$teal"
check "no key reaches the client" no_key_reaches_client
# A password nobody knows must not shut the owner out: the session's Unlock.
check "the keeper alone listens to the session's Unlock" wait_for 10 session_signal_matched Unlock
session_unlock
check "the session's Unlock opens the keeper's lock" wait_for 10 session_unlocked
check "and the keeper ends" wait_for 10 eval '! pgrep -f "$prog/ktvr-keeper-wayland"'

# --- No Wayland keeper beside ktvr-keeper: the program hears no hello wayland -----
lone=$work/lone
mkdir -p "$lone"
cp "$prog/ktvr-keeper" "$prog/fake_wayland_program.py" "$lone/"
((${#as_lock_user[@]})) && chown -R "$lock_user" "$lone"
start_lock_client env FAKE_DIR="$fake" "$lone/fake_wayland_program.py" "$lone/ktvr-keeper" "$prog/ktvr.ini"
fifth=$lock_pid
check "without ktvr-keeper-wayland the X11 keeper, without X, ends: no hello wayland" \
  wait_for 10 eval 'logged $fifth EOF && ! grep -q "^$fifth < hello wayland" "$fake/log"'
finish
