#!/usr/bin/env bash
# The program locks a Wayland session (sway 1.8.1, headless): its lock screen,
# drawn by its keeper on every output (one of them at scale 2, one added while
# locked), takes every key from the focused client and the compositor's
# bindings; a wrong password and the time-out leave it locked; killing the
# program or the keeper (-9) while locked opens nothing, and each comes back
# (the keeper starts the program again into its lock screen; the program
# starts a new keeper, which takes the lock over); the right password, the
# "Password Accepted." box and "Activate" unlock, and the client gets keys
# again. The session's LockedHint follows the lock, and the session's Lock
# and Unlock (loginctl lock-session / unlock-session) lock and unlock it.
# Usage: program_lock.sh SCREENSHOT_DIR DIST_DIR
source "$(dirname "$0")/lib.sh" "${1:-${TMPDIR:-/tmp}/ktvr-wayland-shots}"
source "$(dirname "$0")/../support/login_manager.sh"
dist=${2:?usage: program_lock.sh SCREENSHOT_DIR DIST_DIR}
[[ -x $dist/ktvr-keeper-wayland ]] || { echo "# SKIP: no ktvr-keeper-wayland in $dist"; exit 77; }
start_compositor
start_key_logger
start_login_manager

# The program folder: ktvr.ini holds the initial password, marigold. The
# login manager's stand-in on its private system bus; no session bus.
prog=$work/prog
cp -r "$dist" "$prog"
sed -i 's/^Xtimepass=.*/Xtimepass=4/' "$prog/ktvr.ini"
# The program's own runtime folder, where it keeps its claim: the session's
# belongs to the compositor's user, and in a folder not its own Qt keeps the
# claim in /tmp/runtime-$USER instead, which every run beside this one would
# share. The compositor's socket is named by its whole path.
program_runtime=$work/program-run
install -d -m 700 "$program_runtime"
run_program() {
  env -i HOME="$HOME" PATH=/usr/bin:/bin LANG=C.UTF-8 XDG_RUNTIME_DIR="$program_runtime" \
    WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent \
    DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS" XDG_SESSION_ID=c1 "$prog/ktvr" "$@" >>"$work/ktvr.log" 2>&1
}
program_pid() { pgrep -f -n "^$prog/ktvr( |$)"; }
keeper_pid() { pgrep -f -n "^$prog/ktvr-keeper-wayland"; }

# The lock screen as drawn: its teal and its grey bands, and not one pixel of
# the desktop. The keeper's own screen, after the program's death, is teal
# with no band.
teal='#008080' band='#e0e0e0'
count_of() { # count_of PICTURE COLOUR: its pixels of that colour
  local n
  n=$(convert "$1" -alpha off -format %c histogram:info:- 2>/dev/null | grep -i "${2}\b" | head -1 |
    sed 's/^ *\([0-9]*\):.*/\1/')
  echo "${n:-0}"
}
shows() { # shows OUTPUT WHAT: WHAT is lock-screen or keeper-screen
  shot "$1-$2" "$1" || return 1
  local picture=$shots/$1-$2.png
  (($(count_of "$picture" "$desktop_colour") == 0 && $(count_of "$picture" "$teal") > 0)) || return 1
  if [[ $2 == lock-screen ]]; then (($(count_of "$picture" "$band") > 0)); else (($(count_of "$picture" "$band") == 0)); fi
}
every_output() { # every_output WHAT
  local output
  for output in $(outputs); do shows "$output" "$1" || return 1; done
}
# The "Password Accepted." box over the lock: a navy-bordered box of Qt's grey.
box_grey='#efefef'
# The last shot with the box on it is kept as box-open.png (box.png is taken
# again until the box has gone).
box_shown() {
  shot box HEADLESS-1 && (($(count_of "$shots/box.png" "$box_grey") > 2000)) && cp "$shots/box.png" "$shots/box-open.png"
}

# A click on "Activate" as the lock screen shows it on HEADLESS-1 (1024x768
# at the layout's top left: the design at its size, centred), through a
# virtual pointer: the button's middle is the design's 392,308.
layout_extent() {
  swaymsg -r -t get_outputs | jq -r '[.[] | select(.active) | .rect] | "\(map(.x + .width) | max) \(map(.y + .height) | max)"'
}
click_activate() {
  # shellcheck disable=SC2046
  python3 "$here_wl/click.py" $(((1024 - 809) / 2 + 392)) $(((768 - 609) / 2 + 308)) $(layout_extent)
}

check "before the lock: keys reach the focused client" session_unlocked
check "before the lock: the binding fires" eval 'press_binding && wait_for 5 binding_fired'
rm -f "$binding_file"

run_program --lock &
check "ktvr --lock: every output shows the lock screen" wait_for 20 every_output lock-screen
ktvr=$(program_pid)
check "the program runs, with its Wayland keeper" eval '[[ -n $ktvr && -n $(keeper_pid) ]]'
check "the session's LockedHint says locked" wait_for 10 locked_hint true
check "no key typed reaches the client" no_key_reaches_client
check "the compositor's binding does not fire" eval 'press_binding && sleep 1 && ! binding_fired'
new=$(create_output)
check "an output added while locked shows the lock screen" wait_for 10 shows "$new" lock-screen
check "still no key reaches the client" no_key_reaches_client

# A wrong password, then the time-out: still locked.
key Return
sleep 1.5
type_text wrongpassword
check "a wrong password is not accepted" eval '! wait_for 3 box_shown'
sleep 4
check "after the time-out every output shows the lock screen" every_output lock-screen
check "and no key reaches the client" no_key_reaches_client

# The program killed while locked: the keeper keeps the lock, shows its own
# screen, and starts the program again into its lock screen.
start_key_watcher
kill -9 "$ktvr"
check "the program is gone" wait_for 5 not_running "$ktvr"
check "the program comes back, started by the keeper" wait_for 20 eval '[[ -n $(program_pid) && $(program_pid) != "$ktvr" ]]'
check "and its lock screen is on every output again" wait_for 20 every_output lock-screen
check "no key typed from the kill to now reached the client" stop_key_watcher
ktvr=$(program_pid)

# The keeper killed while locked: the compositor keeps the session locked
# and the program starts a new keeper, which takes the lock over.
keeper=$(keeper_pid)
start_key_watcher
kill -9 "$keeper"
check "a new keeper comes" wait_for 20 eval '[[ -n $(keeper_pid) && $(keeper_pid) != "$keeper" ]]'
check "and shows the lock screen on every output" wait_for 20 every_output lock-screen
check "no key typed from the kill to now reached the client" stop_key_watcher
check "the binding does not fire" eval 'press_binding && sleep 1 && ! binding_fired'
shot locked-after-kills

# The session's Unlock (loginctl unlock-session) opens the lock; its Lock
# locks again.
check "the program listens to the session's Unlock" wait_for 10 session_signal_matched Unlock
session_unlock
check "the session's Unlock opens the lock: keys reach the client" wait_for 10 session_unlocked
check "and LockedHint says unlocked" wait_for 10 locked_hint false
check "unlocked, the program holds a delay on sleep" wait_for 10 delay_held
session_lock
check "the session's Lock locks: every output shows the lock screen" wait_for 20 every_output lock-screen
check "no key reaches the client" no_key_reaches_client
check "locked, the delay on sleep is let go" wait_for 10 no_delay
session_unlock
check "unlocked again" wait_for 10 session_unlocked
# The machine about to sleep: locked before it does.
sleep_coming true
check "a coming sleep locks: every output shows the lock screen" wait_for 20 every_output lock-screen
check "and the delay is let go once locked" wait_for 10 no_delay
sleep_coming false

# The right password: "Password Accepted." in a box, Enter closes it, and
# a click on "Activate" unlocks.
key Return
sleep 1.5
type_text marigold
check "the right password: the \"Password Accepted.\" box is drawn over the lock" wait_for 5 box_shown
shot accepted HEADLESS-1
key Return
check "Enter closes the box" wait_for 5 eval '! box_shown'
click_activate
check "\"Activate\" unlocks: keys reach the client again" wait_for 10 session_unlocked
check "the desktop shows again" eval '! every_output_covered'
check "the program still runs" running "$ktvr"
check "the delay on sleep is held again" wait_for 10 delay_held
check "LockedHint says unlocked" wait_for 10 locked_hint false
check "no key typed while locked reached the client" no_locked_word_leaked
shot unlocked
finish
