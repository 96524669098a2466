#!/usr/bin/env bash
# End-to-end test of what the lock keeper holds to while locked: the stored
# password the lock was taken with, whatever becomes of the settings file, and
# the lock of a program that stops (SIGSTOP) while it holds it. The program
# under a private Xvfb, from a folder it can write.
# Usage: keeper_hold_e2e.sh DIST_DIR X_PROBE SCREENSHOT_DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/keeper_lib.sh"


# A locked start with a countdown of 3 seconds; the program in $ktvr.
locked_program() {
  : >"$work/ktvr.log"
  fresh_program "$1"
  set_setting Xchk1 True
  set_setting Xtimepass 3
  start_program
  wait_for 15 lock_up
}
end_program() {
  local p
  for p in "$ktvr" $(pgrep -f "^$prog/ktvr") ; do kill -CONT "$p" 2>/dev/null; kill -9 "$p" 2>/dev/null; done
  wait_for 5 gone "KTVR - Lock"
  wait_for 5 gone "KTVR - Cover"
}

# What a process of the same user may do to the settings file while locked.
change_emptied() { : >"$1"; }
# The owner's choice of no password: the lock would open to Enter alone.
change_no_password() { printf '[KTVR]\r\nXcryptpass=\r\n' >"$1"; }
change_deleted() { rm -f "$1"; }
change_damaged_hash() { sed -i 's/^Xcryptpass=.*/Xcryptpass=$argon2id$garbage/' "$1"; }
# Unreadable to anyone, root included: a folder in the file's place.
change_unreadable() { rm -f "$1" && mkdir "$1"; }

# Enter alone at the lock screen: the box opens and its empty text is
# checked at each one-second tick. A lock that took an empty password would
# say "Password Accepted." within a tick or two.
bare_enter_refused_by_program() {
  xdotool key Return
  sleep 3
  lock_up && gone "KTVR Alert"
}

# --- The settings file changed, then the program killed: the program started
# again locks with the password the lock was taken with, not the file's.
for change in no_password emptied damaged_hash deleted unreadable; do
  locked_program "program-$change"
  check "$change: locked" lock_up
  "change_$change" "$prog/ktvr.ini"
  kill -9 "$ktvr"
  check "$change: the program comes back and takes the lock back" wait_for 20 taken_back_times 1 ||
    tail -15 "$work/ktvr.log" | sed 's/^/  log: /'
  check "$change: its lock screen is up and holds the grabs" wait_for 15 lock_up
  check "$change: it was started once, not over and over" [ "$(logged "starting the program again")" = 1 ]
  ktvr=$(relaunched)
  check "$change: Enter alone does not open the program's lock" bare_enter_refused_by_program
  shot "kept_${change}_locked"
  sleep 3  # the entry's three seconds run out
  check "$change: the old password opens it" unlock_with marigold "kept_${change}_accepted"
  check "$change: unlocked" wait_for 5 lock_gone_and_free
  end_program
done

# --- The keeper's own entry (three ends of the program within ten seconds)
# with the file changed before the first: it opens to the old password only.
for change in no_password unreadable; do
  locked_program "keeper-$change"
  "change_$change" "$prog/ktvr.ini"
  three_quick_ends "$change" 20
  check "$change: three ends: the keeper takes the password" wait_for 5 keeper_entry
  check "$change: the keeper holds keyboard and pointer" wait_for 3 grabs_are taken
  xdotool key Return
  sleep 1
  check "$change: Enter alone does not open the keeper's lock" grabs_are taken
  check "$change: the keeper is still there" running "$(keeper_of)"
  xdotool type --delay 20 "wrong"
  xdotool key Return
  sleep 0.5
  check "$change: nor a wrong password" grabs_are taken
  xdotool type --delay 20 "marigold"
  xdotool key Return
  check "$change: the old password opens the keeper's lock" wait_for 5 opened_by_keeper
  check "$change: the keeper says so" grep -q "password accepted; unlocked" "$work/ktvr.log"
  end_program
done

# --- A program stopped while it holds the lock.
locked_program stopped
keeper=$(keeper_of)
# Locked and idle: the keeper sleeps, no time-out and no wake-up.
switches() { sed -n 's/^voluntary_ctxt_switches:[[:space:]]*//p' "/proc/$keeper/status"; }
sleep 1
before=$(switches)
sleep 2
check "locked and idle: the keeper is not woken in 2 s ($before, then $(switches))" [ "$(switches)" = "$before" ]
kill -STOP "$ktvr"
start_watch
xdotool key Return
does_not_answer() { grep -q "the program does not answer" "$work/ktvr.log"; }
check "stopped: a key, and the keeper notices the program does not answer" wait_for 5 does_not_answer
check "stopped: the keeper takes the password" wait_for 3 keeper_entry
check "stopped: the program is ended" wait_for 5 not_running "$ktvr"
check "stopped: the keeper holds keyboard and pointer" grabs_are taken
shot stopped_program_keeper_entry
stop_watch
check "stopped: nothing got through meanwhile" grep -q '^grabbed=0 seen=0 rounds=[1-9]' "$work/watch"
xdotool type --delay 20 "marigold"
xdotool key Return
check "stopped: the password opens the keeper's lock" wait_for 5 opened_by_keeper
check "stopped: no program was started again" [ "$(logged "starting the program again")" = 0 ]
end_program

# The password typed at once into the stopped program, before the keeper has
# noticed: the keys seen since the first go to the keeper's entry.
locked_program stopped-typed-at-once
kill -STOP "$ktvr"
xdotool type --delay 20 "marigold"
xdotool key Return
check "typed into the stopped program: the keeper takes over" wait_for 5 does_not_answer
check "typed into the stopped program: the keys typed open the keeper's lock" wait_for 5 opened_by_keeper
end_program

# Typed as at the lock screen into the stopped program: Enter, then the
# password, and no Enter after it (the lock screen checks its entry once a
# second). The keeper's entry takes those keys as the lock screen would.
locked_program stopped-typed-as-at-the-lock-screen
kill -STOP "$ktvr"
xdotool key Return
xdotool type --delay 20 "marigold"
check "typed as at the lock screen: the keeper takes over" wait_for 5 does_not_answer
check "typed as at the lock screen: Enter and the password open the keeper's lock" wait_for 5 opened_by_keeper
end_program

# A program that answers is left alone: keys typed at its lock screen.
locked_program answers
xdotool key Return
xdotool type --delay 20 "abc"
sleep 3.5  # longer than the keeper waits for an answer
check "answering program: the keeper leaves the lock to it" [ "$(logged "does not answer")" = 0 ]
check "answering program: the password opens its lock" unlock_with marigold
check "answering program: unlocked" wait_for 5 lock_gone_and_free
end_program

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
