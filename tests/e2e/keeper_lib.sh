# What the keeper's end-to-end scripts share: finding the keeper and the
# program it started again, reading what the keeper logged, and a program that
# keeps ending while it holds the lock. Sourced after lib.sh.

keeper_of() { pgrep -f "^$prog/ktvr-keeper " | head -1; }
# A program the keeper started again (or the stand-in for it that one case
# puts in its place, a shell script).
relaunched() { pgrep -f "^(/bin/sh )?$prog/ktvr --locked\$" | head -1; }
keeper_gone() { [ -z "$(keeper_of)" ]; }
logged() { grep -c -- "$1" "$work/ktvr.log"; }
starts_logged() { logged "starting the program again"; }
taken_back_times() { [ "$(logged "the program has taken the lock back")" -ge "$1" ]; }
keeper_entry() { grep -q "the keeper takes the password" "$work/ktvr.log"; }
opened_by_keeper() { keeper_gone && grabs_are free && gone "KTVR - Cover"; }
lock_gone_and_free() { gone "KTVR - Lock" && grabs_are free; }

# The program in $ktvr ends three times within ten seconds: killed, started
# again by the keeper, killed again once it has taken the lock back, and once
# more. After the third end the keeper takes the password itself. The caller
# checks what followed; NAME heads the one check made here.
three_quick_ends() {  # NAME SECONDS_TO_COME_BACK
  local round
  for round in 1 2; do
    kill -9 "$ktvr"
    wait_for "$2" taken_back_times $round && ktvr=$(relaunched)
  done
  check "$1: the programs started again took the lock back twice" taken_back_times 2
  kill -9 "$ktvr"
}
