#!/usr/bin/env bash
# End-to-end test of a lock short of resources or of an answer: low limits of
# open files, and a lock keeper stopped at the unlock. The program under a
# private Xvfb, a magenta window of the probe's as the desktop.
# Usage: resources_e2e.sh DIST_DIR X_PROBE SCREENSHOT_DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

keeper_of() { pgrep -f "^$prog/ktvr-keeper " | head -1; }
count_of() { "$probe" colour "$@" | sed -n 's/^count=\([0-9]*\).*/\1/p'; }
# No teal of a cover outside the main window (at the top left; teal inside).
no_teal() { [[ $(count_of 008080 400 0 624 768) == 0 && $(count_of 008080 0 320 1024 448) == 0 ]]; }
# The probe's desktop shows: most of the screen is its magenta.
desktop_shows() { [[ $(count_of ff00ff) -gt $((1024 * 768 / 2)) ]]; }
lock_gone_and_free() { gone "KTVR - Lock" && grabs_are free; }

# A locked start with the probe's window as the desktop; LIMIT (soft:hard)
# of open files for it, or none.
locked_start() {  # NAME [LIMIT]
  : >"$work/ktvr.log"
  fresh_program "$1"
  set_setting Xchk1 True
  set_setting Xtimepass 30
  "$probe" calm "Desktop" >"$work/calm" &
  calm_window=$!
  pids+=($calm_window)
  wait_for 5 grep -q ready "$work/calm"
  if [[ -n ${2:-} ]]; then
    prlimit --nofile="$2" "$prog/ktvr" >>"$work/ktvr.log" 2>&1 &
  else
    "$prog/ktvr" >>"$work/ktvr.log" 2>&1 &
  fi
  ktvr=$!
  pids+=($ktvr)
}
end_program() {
  stop_program
  kill "$calm_window" 2>/dev/null
  pkill -f "^$prog/ktvr" 2>/dev/null
  wait_for 5 gone "KTVR - Lock"
}

# --- Low limits of open files. A soft limit under a high hard one is raised:
# the lock is whole and opens to the password. A hard limit too low for a
# lock refuses it at once, in words, with nothing taken meanwhile.
locked_start soft-limit 12:4096
check "soft limit 12, hard 4096: the lock is taken" wait_for 15 lock_up
check "soft limit 12, hard 4096: raised for the program" \
  grep -q '^Max open files *4096 *4096' "/proc/$ktvr/limits"
check "soft limit 12, hard 4096: raised for its keeper" \
  grep -q '^Max open files *4096 *4096' "/proc/$(keeper_of)/limits"
check "soft limit 12, hard 4096: the password opens it" unlock_with marigold soft_limit_accepted
check "soft limit 12, hard 4096: unlocked" wait_for 5 lock_gone_and_free
end_program

for hard in 8 12 16 24 63; do
  locked_start "hard-$hard" "$hard:$hard"
  # Sampled until the start has ended: nothing may take keyboard or pointer.
  : >"$work/taken"
  while running "$ktvr"; do
    grabs_are free || echo taken >>"$work/taken"
    visible "KTVR Alert" && echo box >>"$work/taken"
  done
  wait "$ktvr"
  status=$?
  check "hard limit $hard: the start ends with a failure" [ "$status" != 0 ]
  check "hard limit $hard: it says why" grep -q "no lock can be taken: only $hard files may be open" "$work/ktvr.log"
  check "hard limit $hard: nothing was taken and no box shown meanwhile" [ ! -s "$work/taken" ]
  check "hard limit $hard: no keeper was left" [ -z "$(keeper_of)" ]
  check "hard limit $hard: the desktop is free" grabs_are free
  end_program
done

# The smallest hard limit a lock is taken with: whole, and opens to the
# password.
locked_start hard-64 64:64
check "hard limit 64: the lock is taken" wait_for 15 lock_up
check "hard limit 64: the password opens it" unlock_with marigold hard_64_accepted
check "hard limit 64: unlocked" wait_for 5 lock_gone_and_free
check "hard limit 64: the main window is back" wait_for 5 visible "KTVR - Main"
end_program

# --- The keeper stopped at the unlock: the program takes the cover away
# itself, and the keeper, going on later, puts nothing back.
locked_start keeper-stopped
check "keeper stopped: the lock is taken" wait_for 15 lock_up
keeper=$(keeper_of)
check "keeper stopped: a keeper beside the program" [ -n "$keeper" ]
kill -STOP "$keeper"
check "keeper stopped: the password opens the lock" unlock_with marigold keeper_stopped_accepted
check "keeper stopped: unlocked" wait_for 5 lock_gone_and_free
check "keeper stopped: no teal is left on the screen" wait_for 5 no_teal
check "keeper stopped: the desktop shows" desktop_shows
shot keeper_stopped_unlocked
check "keeper stopped: the program says so" grep -q "the lock keeper does not answer" "$work/ktvr.log"
kill -CONT "$keeper"
check "keeper going on: the stopped keeper ends" wait_for 5 not_running "$keeper"
sleep 1
check "keeper going on: no cover comes back" gone "KTVR - Cover"
check "keeper going on: no teal on the screen" no_teal
check "keeper going on: the desktop still shows" desktop_shows
check "keeper going on: keyboard and pointer stay free" grabs_are free
shot keeper_continued
check "keeper going on: the program has a keeper again" wait_for 5 eval '[ -n "$(keeper_of)" ]'
check "keeper going on: the program's main window is back" visible "KTVR - Main"
end_program

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
