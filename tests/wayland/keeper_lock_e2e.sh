#!/usr/bin/env bash
# The Wayland lock client on its own (ktvr-keeper --wayland-lock) against the
# test compositor: every output, one of them at scale 2, shows the keeper's
# teal cover; an output added while locked is covered at once; no key reaches
# the focused client and the compositor's binding does not fire; a second
# lock client is refused; a wrong password turns the cover red; the right
# one unlocks and the keeper ends with 0. After kill -9 of the keeper the
# session stays locked, and a new keeper takes the abandoned lock. Debian's
# own sway 1.7, without the session lock protocol, gets a refusal in words
# and a distinct exit code.
# Usage: keeper_lock_e2e.sh SHOTS_DIR DIST_DIR
# Exit status 77 (a skip) only when the compositor cannot be built here.
here=$(cd "$(dirname "$0")" && pwd)
dist=$2
source "$here/lib.sh" "${1:-${TMPDIR:-/tmp}/ktvr-wayland-shots}"
[[ -x $dist/ktvr-keeper-wayland ]] || { echo "# SKIP: no ktvr-keeper-wayland in $dist"; exit 77; }
[[ -f $dist/ktvr.ini ]] || { echo "not ok - no ktvr.ini in $dist"; exit 1; }
teal='#008080' red='#800000'

# The program folder, the lock user's; ktvr.ini's password is the initial one.
prog=$work/prog
mkdir -p "$prog"
cp "$dist/ktvr-keeper" "$dist/ktvr-keeper-wayland" "$dist/ktvr.ini" "$prog/"
((${#as_lock_user[@]})) && chown -R "$lock_user" "$prog"

start_keeper() {
  start_lock_client "$prog/ktvr-keeper" --wayland-lock "$prog/ktvr.ini"
  keeper=$lock_pid
}
locked_count() { grep -c "the session is locked" "$work/lock-client.log"; }
ended_with() { # ended_with PID CODE
  local status
  wait_for 10 not_running "$1" || return 1
  wait "$1"
  status=$?
  [[ $status -eq $2 ]] || { echo "  exit status $status, not $2"; return 1; }
}

# --- Debian's sway 1.7: no session lock protocol ---------------------------------
if start_system_compositor; then
  status=0
  "${as_lock_user[@]}" env HOME="$HOME" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" WAYLAND_DISPLAY="$WAYLAND_DISPLAY" \
    "$prog/ktvr-keeper" --wayland-lock "$prog/ktvr.ini" >"$work/refusal" 2>&1 || status=$?
  check "a compositor without ext-session-lock-v1: exit 3, the reason in words" \
    eval '[[ $status -eq 3 && $(cat "$work/refusal") == *"does not offer the session lock protocol (ext-session-lock-v1)"* ]]' ||
    sed 's/^/  /' "$work/refusal"
  check "and it still shows the desktop" eval '[[ $(main_colour HEADLESS-1) == "$desktop_colour" ]]'
  stop_compositor
fi

# --- The test compositor: two outputs, the second at scale 2 ---------------------
start_compositor
start_key_logger
check "unlocked, the compositor's binding fires" eval 'press_binding && wait_for 5 binding_fired'
rm -f "$binding_file"

start_keeper
check "the keeper says the session is locked" wait_for 10 eval '(($(locked_count) == 1))'
check "every output shows the teal cover (one at scale 2)" wait_for 10 every_output_mostly "$teal"
shot locked
new=$(create_output)
check "an output is added while locked" test -n "$new"
check "the output added while locked is covered at once" wait_for 10 eval '[[ $(main_colour "$new") == "$teal" ]]'
check "a key typed while locked does not reach the client" no_key_reaches_client
check "while locked the compositor's binding does not fire" eval 'press_binding && sleep 0.5 && ! binding_fired'

start_lock_client "$prog/ktvr-keeper" --wayland-lock "$prog/ktvr.ini"
second=$lock_pid
check "a second lock client is refused with exit 4" ended_with "$second" 4
check "and the first keeps the lock" eval 'running $keeper && [[ $(main_colour HEADLESS-1) == "$teal" ]]'

type_line "wrong password"
check "a wrong password turns every cover red" wait_for 10 every_output_mostly "$red"
shot wrong
check "and the lock holds" eval 'running $keeper && no_key_reaches_client'

# --- kill -9 of the keeper: the session stays locked ----------------------------
start_key_watcher
sleep 0.3
kill -9 "$keeper"
wait "$keeper" 2>/dev/null
check "after kill -9 of the keeper every output stays covered" wait_for 10 every_output_covered
check "no key typed from before the kill to now reached the client" stop_key_watcher
check "and the binding still does not fire" eval 'press_binding && sleep 0.5 && ! binding_fired'
shot keeper-killed

start_keeper
check "a new keeper takes the abandoned lock" wait_for 10 eval '(($(locked_count) == 2))'
check "and covers every output again" wait_for 10 every_output_mostly "$teal"

type_line marigold
check "the right password: the keeper unlocks and ends with 0" ended_with "$keeper" 0 ||
  tail -5 "$work/lock-client.log" | sed 's/^/  /'
check "unlocked, keys reach the client again" session_unlocked
check "every output shows the desktop again" wait_for 10 eval '! every_output_covered'
check "unlocked, the binding fires again" eval 'press_binding && wait_for 5 binding_fired'
shot unlocked
finish
