#!/usr/bin/env bash
# No password typed at the lock screen stays in the running program's memory:
# a wrong one once its entry has timed out, the right one once it has opened
# the lock. The built program runs under a private Xvfb, the keys come from
# xdotool, and every readable mapping of the process is searched (as UTF-8,
# UTF-16 and Latin-1; in writable memory also spread out one character to a
# record, as an undo history keeps it, and any piece of 8 characters, as a
# register written out to memory holds it) through /proc/PID/mem, which takes
# root: without it, or in a build with the sanitizers (which keep freed
# memory aside on purpose), the test is skipped (77). The program's and the
# keeper's environment and memory are also tried by a process of the same
# user, which must read neither.
# Usage: secrets_e2e.sh DIST_DIR X_PROBE SCREENSHOT_DIR MAKE_DIST [sanitized]
here=$(cd "$(dirname "$0")" && pwd)
make_dist=$4
if [[ ${5:-} == sanitized ]]; then
  echo "skipped: a build with the sanitizers keeps freed memory on purpose"
  exit 77
fi
if [[ $(id -u) != 0 ]]; then
  echo "skipped: reading another process's memory needs root"
  exit 77
fi
source "$here/lib.sh"

# Neither holds a "5" (a key that adds seconds at the lock screen), and
# neither is a part of the other.
right=Qj7RightHeronPw
wrong=Qj7WrongHeronPw
seconds=12  # allowed for typing the password

scan() { python3 "$here/memory_scan.py" --pieces 8 "$ktvr" "$@"; }
# No copy of any of the texts is left; the copies found are told.
no_copy_of() {
  local found status
  found=$(scan "$@")
  status=$?
  [[ -n $found ]] && echo "$found" | head -n 20 | sed 's/^/  copy: /'
  return $status
}
holds_copy_of() { scan "$@" >/dev/null; [[ $? == 1 ]]; }

fresh_program secrets
# The stored password: a hash of $right, made as the build makes the shipped one.
rm "$prog/ktvr.ini"
"$make_dist" "$prog" "$right" >/dev/null || exit 1
set_setting Xtimepass $seconds

# The program runs as this user with no capability at all, as an ordinary
# user's program would: a process of the same user, as bare, plays the
# tracer that must not read it. (The search above runs with the rights that
# reading another process's memory takes.)
bare=(setpriv --inh-caps=-all --ambient-caps=-all --bounding-set=-all)
"${bare[@]}" "$prog/ktvr" >>"$work/ktvr.log" 2>&1 &
ktvr=$!
pids+=($ktvr)
check "main window shown at start" wait_for 10 visible "KTVR - Main"

scan x >/dev/null 2>"$work/scan_error"
if [[ $? == 77 ]]; then
  echo "skipped: $(cat "$work/scan_error")"
  exit 77
fi

# --- Neither the program nor its keeper can be read by the same user ---------
# What a tracer of the same user can read of PID: its environment (a read of
# /proc/PID/environ) and its memory (the search, through /proc/PID/mem).
environment_readable() { "${bare[@]}" cat "/proc/$1/environ" >/dev/null 2>&1; }
memory_readable() {
  "${bare[@]}" python3 "$here/memory_scan.py" "$1" x >/dev/null 2>&1
  [[ $? != 77 ]]
}
"${bare[@]}" sleep 600 &
ordinary=$!
pids+=($ordinary)
keeper=$(pgrep -f "^$prog/ktvr-keeper " | head -n 1)
check "the keeper runs" test -n "$keeper"
check "a process of the same user reads an ordinary process's environment" environment_readable $ordinary
check "and its memory" memory_readable $ordinary
# Of a process that is there.
environment_kept() { [[ -n $1 && -d /proc/$1 ]] && ! environment_readable "$1"; }
memory_kept() { [[ -n $1 && -d /proc/$1 ]] && ! memory_readable "$1"; }
check "it cannot read the program's environment" environment_kept $ktvr
check "nor the program's memory" memory_kept $ktvr
check "nor the keeper's environment" environment_kept "$keeper"
check "nor the keeper's memory" memory_kept "$keeper"

lock_by_keys
check "the countdown ends in the lock screen" wait_for 10 lock_up

# --- A wrong password, timed out ---------------------------------------------
xdotool key Return
entry_opened=$SECONDS
sleep 1.5  # the password box takes the keyboard at the first one-second tick
xdotool type --delay 15 "$wrong"
# The search finds the password while the box still holds it: what it does
# not find later is gone, not missed.
check "while it is typed, the wrong password is found in memory" holds_copy_of "$wrong"
shot secrets_typed
# The entry times out at its last second; a second more for the tick that ends it.
left=$((entry_opened + seconds + 2 - SECONDS))
((left > 0)) && sleep $left
shot secrets_timed_out
check "no copy of the wrong password once its entry has timed out" no_copy_of "$wrong"

# --- The right password, then the unlock -------------------------------------
check "the right password opens the lock" unlock_with "$right" secrets_accepted
check "the unlock is counted" locks_counted 1
check "the main window is back" wait_for 5 visible "KTVR - Main"
check "no copy of either password after the unlock" no_copy_of "$right" "$wrong"

stop_program
echo "passed=$passed failed=$failed"
[[ $failed == 0 ]]
