#!/usr/bin/env bash
# Debian's swaylock on the test compositor: what a lock over
# ext-session-lock-v1 does there, seen through the checks the Wayland tests
# use. Each check is first seen to fail where it should (keys reach the
# client, the binding fires, the desktop shows) so that its passing while
# locked means something.
# Usage: swaylock_anchor.sh SHOTS_DIR
# Exit status 77 (a skip) only when the compositor cannot be built here.
source "$(dirname "$0")/lib.sh" "${1:-${TMPDIR:-/tmp}/ktvr-wayland-shots}"
teal='#008080' red='#ff0000'
start_compositor
start_key_logger

# --- Before the lock: every check can fail -------------------------------------
check "before the lock: keys reach the focused client" session_unlocked
check "before the lock: the binding fires" eval 'press_binding && wait_for 5 binding_fired'
check "before the lock: the desktop shows, no output is covered" eval '! every_output_covered'
shot before-lock

# --- Locked --------------------------------------------------------------------
rm -f "$binding_file"
# No indicator: every pixel of a lock surface is the lock's colour.
start_lock_client swaylock --debug --no-unlock-indicator --color 008080
first=$lock_pid
check "swaylock locks through ext-session-lock-v1" wait_for 10 grep -q "Using ext-session-lock-v1" "$work/lock-client.log"
check "every output shows the lock's colour" wait_for 10 every_output_shows "$teal"
check "a key typed while locked does not reach the client" no_key_reaches_client
check "the binding does not fire while locked" eval 'press_binding && sleep 1 && ! binding_fired'

new=$(create_output)
check "an output is added while locked" test -n "$new"
# Its first picture is already covered: sway's black, or the lock's surface.
cover=$(cover_of "$new")
check "the added output is covered from its first picture (it showed '${cover:-more than one colour}')" \
  eval '[[ $cover == "#000000" || $cover == "$teal" ]]'
check "the added output shows the lock's colour" wait_for 10 output_shows "$new" "$teal"
check "still no key reaches the client" no_key_reaches_client
shot locked

# --- The lock client killed ----------------------------------------------------
# Keys typed all the while, from before the kill to sway's red.
start_key_watcher
sleep 0.5
kill -9 "$first"
check "swaylock is gone" wait_for 5 not_running "$first" 2>/dev/null
wait "$first" 2>/dev/null
# sway keeps the abandoned lock and shows red.
check "every output stays covered (sway's red) after swaylock's death" wait_for 10 every_output_shows "$red"
check "no key typed from before swaylock's death to now reached the client" stop_key_watcher
check "no key reaches the client after swaylock's death" no_key_reaches_client
check "the binding does not fire after swaylock's death" eval 'press_binding && sleep 1 && ! binding_fired'
shot abandoned

# --- A second lock client takes the abandoned lock over -------------------------
start_key_watcher
start_lock_client swaylock --debug --no-unlock-indicator --color 008080
second=$lock_pid
check "a second swaylock takes the abandoned lock over" wait_for 10 every_output_shows "$teal"
check "no key typed while it took the lock over reached the client" stop_key_watcher
check "no key reaches the client under the second swaylock" no_key_reaches_client

# --- Unlocking -----------------------------------------------------------------
if [[ -z $lock_password ]]; then
  # Nobody knows this user's password: sway ends, and the lock with it.
  echo "ok - # SKIP unlocking by password needs root (a user made with a known password)"
else
  type_line "${lock_password}x"
  # PAM makes a wrong password wait (pam_faildelay); the lock holds through it.
  check "a wrong password leaves swaylock running" eval 'sleep 4 && running $second'
  check "a wrong password leaves every output locked" every_output_shows "$teal"
  check "a wrong password lets no key through" no_key_reaches_client
  type_line "$lock_password"
  if check "the right password ends swaylock" wait_for 15 not_running "$second"; then
    wait "$second"
    check "swaylock ended with status 0" test $? -eq 0
  fi
  check "after the unlock keys reach the client again" session_unlocked
  check "after the unlock the desktop shows" eval '! every_output_covered'
  shot unlocked
  check "after the unlock the binding fires again" eval 'press_binding && wait_for 5 binding_fired'
fi
check "no key typed while locked ever reached the client" no_locked_word_leaked
finish
