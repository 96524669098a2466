#!/usr/bin/env bash
# End-to-end test of a lock asked for while another client holds keyboard and
# pointer: nothing that looks locked (no teal cover, no lock screen) shows
# before the lock holds both. A plain window says what is waited for, keys
# still reach the client that holds them, and when the wait ends without the
# grabs a box says the system was NOT locked, with nothing grabbed. A grab let
# go during the wait gives a whole lock that opens to the password.
# Usage: grab_wait_e2e.sh DIST_DIR X_PROBE SCREENSHOT_DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

# The pixels of one colour on the whole screen (or in the area X Y W H).
pixels_of() {  # RRGGBB [X Y W H]
  "$probe" colour "$@" | sed -n 's/^count=\([0-9]*\).*/\1/p'
}
# The lock screen's and the keeper's cover's teal, anywhere on the screen.
no_teal() { [[ $(pixels_of 008080) == 0 ]]; }
nothing_looks_locked() { no_teal && gone "KTVR - Lock" && gone "KTVR - Cover"; }

# Looks at the whole screen for teal again and again, from before the lock
# is asked for until told to stop: each look a line "START COUNT END" (the
# wall-clock ns around it), so that no moment of the wait goes unseen.
start_teal_watch() {
  rm -f "$work/stop-teal"
  : >"$work/teal"
  (
    while [[ ! -e $work/stop-teal ]]; do
      b=$(date +%s%N)
      c=$(pixels_of 008080)
      echo "$b ${c:-x} $(date +%s%N)"
      sleep 0.02
    done
  ) >>"$work/teal" 2>/dev/null &
  teal_watcher=$!
  pids+=($teal_watcher)
}
stop_teal_watch() {
  touch "$work/stop-teal"
  wait "$teal_watcher" 2>/dev/null
}
# Every look that ended before ns BEFORE (all of them when not given) found
# no teal, and there were at least N such looks.
teal_never_seen() {  # N [BEFORE]
  awk -v n="$1" -v before="${2:-}" '
    before == "" || $3 < before { looks++; if ($2 != "0") bad++ }
    END { exit !(looks >= n && bad == 0) }' "$work/teal"
}
tell_teal_looks() {  # [BEFORE]
  echo "  teal looks: $(wc -l <"$work/teal"), with teal: $(awk '$2 != "0"' "$work/teal" | wc -l)" \
    "${1:+(before the other client let go: $(awk -v b="$1" '$3 < b' "$work/teal" | wc -l), with teal: $(awk -v b="$1" '$3 < b && $2 != "0"' "$work/teal" | wc -l))}"
}

# The waiting window as the screen shows it: white where it stands, and only
# there (the holding client's window is magenta), with black text inside its
# one-pixel frame.
waiting_window_drawn() {
  local id box x0 y0 x1 y1
  id=$(window_of "KTVR - Waiting")
  [[ -n $id ]] || return 1
  eval "$(xdotool getwindowgeometry --shell "$id")"
  box=$("$probe" colour FFFFFF | sed -n 's/.*box=//p')
  [[ $box == none || -z $box ]] && return 1
  IFS=, read -r x0 y0 x1 y1 <<<"$box"
  ((x0 >= X && y0 >= Y && x1 < X + WIDTH && y1 < Y + HEIGHT)) || return 1
  (($(pixels_of FFFFFF "$X" "$Y" "$WIDTH" "$HEIGHT") > WIDTH * HEIGHT / 2)) || return 1
  (($(pixels_of 000000 $((X + 2)) $((Y + 2)) $((WIDTH - 4)) $((HEIGHT - 4))) > 20))
}
# The words shown, as the window's accessible text is not at hand: the
# program's log names none, so the screenshot is looked at; the window's
# size fits one line of them.
waiting_window_fits_a_line() {
  local id
  id=$(window_of "KTVR - Waiting")
  [[ -n $id ]] || return 1
  eval "$(xdotool getwindowgeometry --shell "$id")"
  ((WIDTH > 150 && WIDTH < 600 && HEIGHT > 20 && HEIGHT < 150))
}

# Another client takes keyboard and pointer for MILLISECONDS and writes each
# key it gets to $work/keys-NAME.
hold_input() {  # NAME MILLISECONDS
  keys=$work/keys-$1
  : >"$keys"
  "$probe" hold "$2" "$keys" >"$work/hold-$1" &
  holder=$!
  pids+=($holder)
  wait_for 3 test -s "$work/hold-$1"
  check "$1: the other client holds keyboard and pointer" grep -q "held keyboard=1 pointer=1" "$work/hold-$1"
}
keys_reached_holder() { [[ $(grep -c '^key ' "$keys") -ge $1 ]]; }
end_holder() {
  kill "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null
}

# Held from before the lock to after its wait: waited for in plain words,
# then refused, and nothing of the desktop is kept.
held_throughout() {  # NAME, with the lock asked for by the caller
  local name=$1
  check "$name: the wait is told in a plain window" wait_for 10 visible "KTVR - Waiting"
  check "$name: the waiting window shows, white with its words, over the holder" wait_for 3 waiting_window_drawn
  shot "waiting_$name"
  check "$name: the waiting window is a small one" waiting_window_fits_a_line
  check "$name: no teal, no lock screen and no cover while waiting" nothing_looks_locked
  xdotool type --delay 20 "abc"
  check "$name: keys typed while waiting reach the client holding the keyboard" wait_for 3 keys_reached_holder 3
  check "$name: still nothing looks locked" nothing_looks_locked
  check "$name: after the wait the box says the system was NOT locked" wait_for 10 visible "KTVR Alert"
  stop_teal_watch
  tell_teal_looks
  check "$name: no teal in any look at the screen from the request to the box" teal_never_seen 20
  shot "not_locked_$name"
  check "$name: with the box, no teal, lock screen or cover" nothing_looks_locked
  check "$name: the waiting window is gone" gone "KTVR - Waiting"
  end_holder
  check "$name: nothing is grabbed once the other client has let go" grabs_are free
  xdotool key Return
  check "$name: the box is answered and goes" wait_for 5 gone "KTVR Alert"
  check "$name: the main window comes" wait_for 5 visible "KTVR - Main"
  check "$name: still nothing grabbed" grabs_are free
}

# --- A locked start while another client holds the input -------------------
# The keeper is asked to hold for the start: it must not cover before it
# holds both.
fresh_program locked_start
set_setting Xchk1 True
hold_input locked_start 9000
start_teal_watch
start_program
held_throughout locked_start
stop_program

# --- A lock asked of a running copy while another client holds the input ---
fresh_program asked
start_program
check "asked: main window" wait_for 10 visible "KTVR - Main"
hold_input asked 9000
start_teal_watch
"$prog/ktvr" --lock >>"$work/ktvr.log" 2>&1 &
pids+=($!)
held_throughout asked
stop_program

# --- The other client lets go during the wait: a whole lock ----------------
# Asked of a running copy, or a locked start (where the keeper, holding for
# the program, may be the one that gets the grabs first). A grab let go
# before the program has loaded is taken by the keeper, before any wait of
# the program's own: no waiting window then ("short").
let_go() {  # NAME asked|locked_start HOLD_MS [short]
  local name=$1
  fresh_program "$name"
  if [[ $2 == asked ]]; then
    start_program
    check "$name: main window" wait_for 10 visible "KTVR - Main"
    hold_input "$name" "$3"
    start_teal_watch
    "$prog/ktvr" --lock >>"$work/ktvr.log" 2>&1 &
    pids+=($!)
  else
    set_setting Xchk1 True
    hold_input "$name" "$3"
    start_teal_watch
    start_program
  fi
  if [[ ${4:-} != short ]]; then
    check "$name: the wait is told in a plain window" wait_for 5 visible "KTVR - Waiting"
    check "$name: no teal while waiting" nothing_looks_locked
    shot "waiting_$name"
  fi
  check "$name: once the grab is let go the lock screen comes" wait_for 10 visible "KTVR - Lock"
  stop_teal_watch
  local released
  released=$(sed -n 's/^released //p' "$work/hold-$name")
  tell_teal_looks "$released"
  # Looks take some 50 ms each; a slow machine may take half as many.
  check "$name: no teal in any look at the screen before the other client let go" \
    teal_never_seen $(($3 / 150)) "$released"
  check "$name: the lock holds keyboard and pointer (the probe cannot grab)" grabs_are taken
  check "$name: the waiting window is gone" wait_for 3 gone "KTVR - Waiting"
  check "$name: no box says the lock failed" gone "KTVR Alert"
  check "$name: the lock screen is drawn (teal on the screen)" wait_for 5 eval '! no_teal'
  shot "locked_$name"
  end_holder
  check "$name: the password unlocks" unlock_with marigold "accepted_$name"
  check "$name: lock screen gone" wait_for 5 gone "KTVR - Lock"
  check "$name: grabs free after the unlock" wait_for 3 grabs_are free
  check "$name: the keeper's cover is gone after the unlock" wait_for 3 gone "KTVR - Cover"
  stop_program
}
let_go let_go_asked asked 1200
let_go let_go_locked_start locked_start 2500
let_go let_go_keeper locked_start 300 short

# --- No other client: the lock is taken at once ----------------------------
# The waiting window is for a wait only: a free keyboard locks without it.
fresh_program free
start_program
check "free: main window" wait_for 10 visible "KTVR - Main"
"$probe" waitmap "KTVR - Waiting" >"$work/waiting-free" 2>&1 &
watcher=$!
pids+=($watcher)
"$prog/ktvr" --lock >>"$work/ktvr.log" 2>&1 &
pids+=($!)
check "free: the lock comes" wait_for 10 lock_up
check "free: no waiting window was ever shown" [ ! -s "$work/waiting-free" ]
kill "$watcher" 2>/dev/null
check "free: the password unlocks" unlock_with marigold accepted_free
check "free: grabs free after the unlock" wait_for 3 grabs_are free
stop_program

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
