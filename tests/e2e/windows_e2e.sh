#!/usr/bin/env bash
# Windows as the desktop shows them: each window's title, the title-bar
# buttons it asks the window manager for, its fixed size, and what openbox
# and xfwm4 then allow on it, read back with xprop. A minimise or full-screen
# request on a window without that button is taken back. And with no audio
# output, the sound libraries stay off the terminal: one line says so, once.
# Usage: windows_e2e.sh DIST_DIR X_PROBE SCREENSHOT_DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

# --- Window managers --------------------------------------------------------
wm_pid=
start_wm() {  # start_wm COMMAND...
  "$@" >>"$work/wm.log" 2>&1 &
  wm_pid=$!
  pids+=($wm_pid)
}
stop_wm() {
  kill "$wm_pid" 2>/dev/null
  wait "$wm_pid" 2>/dev/null
  xprop -root -remove _NET_SUPPORTING_WM_CHECK
}

# --- What a window tells the window manager ---------------------------------
value() { xprop -id "$1" "$2" 2>/dev/null | sed -n 's/^[^=]* = //p'; }
# Both title properties hold exactly the caption.
title_is() { [[ $(value "$1" _NET_WM_NAME) == "\"$2\"" && $(value "$1" WM_NAME) == "\"$2\"" ]]; }
# _MOTIF_WM_HINTS: functions and decorations given, a close function, no
# maximise, and a minimise function and button exactly when MIN is yes.
MWM_FUNC_MINIMIZE=0x8 MWM_FUNC_MAXIMIZE=0x10 MWM_FUNC_CLOSE=0x20
MWM_DECOR_MINIMIZE=0x20 MWM_DECOR_MAXIMIZE=0x40
motif_buttons() {  # WINDOW MIN
  local flags functions decorations
  IFS=', ' read -r flags functions decorations _ <<<"$(value "$1" _MOTIF_WM_HINTS)"
  [[ -n $decorations ]] || return 1
  ((flags & 1 && flags & 2)) || return 1
  ((functions & MWM_FUNC_CLOSE)) || return 1
  ((!(functions & MWM_FUNC_MAXIMIZE) && !(decorations & MWM_DECOR_MAXIMIZE))) || return 1
  if [[ $2 == yes ]]; then ((functions & MWM_FUNC_MINIMIZE && decorations & MWM_DECOR_MINIMIZE))
  else ((!(functions & MWM_FUNC_MINIMIZE) && !(decorations & MWM_DECOR_MINIMIZE))); fi
}
# WM_NORMAL_HINTS: the smallest and the largest size are the same.
fixed_size() {
  local hints min max
  hints=$(xprop -id "$1" WM_NORMAL_HINTS 2>/dev/null)
  min=$(sed -n 's/.*minimum size: //p' <<<"$hints")
  max=$(sed -n 's/.*maximum size: //p' <<<"$hints")
  [[ -n $min && $min == "$max" ]]
}
allowed() { value "$1" _NET_WM_ALLOWED_ACTIONS; }
no_maximise_offered() { [[ $(allowed "$1") != *MAXIMIZE* ]]; }
minimise_offered() { [[ $(allowed "$1") == *_NET_WM_ACTION_MINIMIZE* ]]; }
not() { ! "$@"; }
viewable() { [[ $("$probe" mapstate "$1") == viewable ]]; }
iconic() { [[ $(xprop -id "$1" WM_STATE 2>/dev/null) == *"window state: Iconic"* ]]; }
normal_state() { [[ $(xprop -id "$1" WM_STATE 2>/dev/null) == *"window state: Normal"* ]]; }
width_of() { xwininfo -id "$1" | sed -n 's/^ *Width: //p'; }

# Every check of one window under the running window manager.
check_window() {  # NAME MIN (yes: the window has a minimise button)
  local name=$1 min=$2 w
  w=$(window_of "$name")
  check "$wm: \"$name\" is shown" [ -n "$w" ] || return
  check "$wm: \"$name\": the title is exactly the caption" title_is "$w" "$name"
  check "$wm: \"$name\": Motif hints ask for close$([[ $min == yes ]] && echo ", minimise"), no maximise" \
    motif_buttons "$w" "$min"
  check "$wm: \"$name\": fixed size" fixed_size "$w"
  check "$wm: \"$name\": no maximise is offered" no_maximise_offered "$w"
  if [[ $min == yes ]]; then
    check "$wm: \"$name\": minimise is offered" minimise_offered "$w"
  elif [[ $wm == openbox ]]; then
    # openbox offers minimise on every dialog, whatever the hints (it minimises
    # the owner with it): the window must come straight back.
    check "$wm: \"$name\": minimise is offered all the same" minimise_offered "$w"
    # What the window manager makes of it, change by change: the probe says
    # "ready" once it watches, and each change of WM_STATE is a line, however
    # closely minimised and shown again follow each other.
    "$probe" sizes "$w" >"$work/states" 2>/dev/null &
    local spy=$!
    wait_for 5 grep -q ready "$work/states"
    state_changed() { grep -q wm_state "$work/states"; }
    # Under load openbox was seen to leave a request for a window it had just
    # shown unanswered: asked again, as a person would, up to three times.
    minimised_on_request() {
      local try
      for try in 1 2 3; do
        xdotool windowminimize "$w"
        wait_for 2 state_changed && return 0
      done
      return 1
    }
    check "$wm: \"$name\": openbox acts on the request" minimised_on_request
    check "$wm: \"$name\": a minimise request is taken back" wait_for 5 normal_state "$w"
    kill "$spy" 2>/dev/null
    check "$wm: \"$name\": ... and the window is shown again" viewable "$w"
    check "$wm: \"$name\": ... and so is the main window" visible "KTVR - Main"
  else
    check "$wm: \"$name\": no minimise is offered" not minimise_offered "$w"
  fi
}

# Opens a window of the main window by its keys and waits for it.
open_by_keys() {  # NAME KEY...
  local name=$1; shift
  xdotool windowactivate --sync "$(window_of "KTVR - Main")" 2>/dev/null
  xdotool key --delay 150 "$@"
  wait_for 5 visible "$name"
}
close_with_escape() {
  xdotool windowactivate --sync "$(window_of "$1")" 2>/dev/null
  xdotool key Escape
  wait_for 5 gone "$1"
}

# No audio output, whatever this machine has: an ALSA configuration with no
# devices and a sound server that is not there.
: >"$work/no-devices.conf"
export ALSA_CONFIG_PATH=$work/no-devices.conf PULSE_SERVER=unix:$work/no-sound-server

fresh_program windows
set_setting Xchk3 True  # sound effects: every command's cue tries the audio output
set_setting Xtimepass 8
start_program
check "main window shown" wait_for 10 visible "KTVR - Main"

for wm in openbox xfwm4; do
  case $wm in
    openbox) start_wm openbox ;;
    xfwm4) start_wm xfwm4 --compositor=off --sm-client-disable ;;
  esac
  check "$wm runs" wait_for 10 wm_running "$wm" || continue
  # The window manager takes the windows already there.
  managed() { [[ -n $(allowed "$(window_of "KTVR - Main")") ]]; }
  wait_for 10 managed
  check_window "KTVR - Main" yes
  check "$wm: the main window keeps its class" \
    [ "$(value "$(window_of "KTVR - Main")" WM_CLASS)" = '"ktvr", "ktvr"' ]
  # Each small window: its caption, the keys that open it, its screenshot's name.
  while IFS='|' read -r name keys picture; do
    # shellcheck disable=SC2086  # the keys are words of their own
    open_by_keys "$name" $keys || continue
    [[ -n $picture ]] && shot "${wm}_$picture"
    check_window "$name" no
    close_with_escape "$name"
  done <<'EOF_WINDOWS'
KTVR - Password|ctrl+p|password
KTVR - Options|ctrl+o|
KTVR - Reports|ctrl+r|
KTVR - Check For Update|alt+h u|
About KTVR|alt+h a|about
EOF_WINDOWS
  # A box of the program's own: a second copy says the first runs.
  "$prog/ktvr" >>"$work/ktvr.log" 2>&1 &
  second=$!
  pids+=($second)
  if check "$wm: a second copy's box is shown" wait_for 10 visible "KTVR Alert"; then
    check_window "KTVR Alert" no
    shot "${wm}_alert"
    xdotool windowactivate --sync "$(window_of "KTVR Alert")" key Return
  fi
  wait_for 5 not_running "$second"

  main=$(window_of "KTVR - Main")
  # Full screen is no state of any window here. The window manager does act
  # on the request: it changes the window's state (openbox, which keeps a
  # window of fixed size at its size) or makes it as large as the screen
  # (xfwm4). The probe sees either as it comes, in order, however soon the
  # program takes it back; then the program has taken it back.
  "$probe" sizes "$main" >"$work/sizes" 2>/dev/null &
  spy=$!
  wait_for 5 grep -q ready "$work/sizes"
  wmctrl -i -r "$main" -b add,fullscreen
  check "$wm: the window manager makes the main window full screen" \
    wait_for 5 grep -qx -e state -e "1024 768" "$work/sizes"
  small_again() { [[ $(value "$main" _NET_WM_STATE) != *FULLSCREEN* && $(width_of "$main") -lt 600 ]]; }
  check "$wm: a full-screen request on the main window is taken back" wait_for 5 small_again
  kill "$spy" 2>/dev/null
  # The main window has a minimise button, and it works.
  xdotool windowminimize "$main"
  check "$wm: the main window can be minimised" wait_for 3 iconic "$main"
  sleep 0.5
  check "$wm: ... and stays minimised" iconic "$main"
  xdotool windowactivate "$main" 2>/dev/null || wmctrl -i -a "$main"
  check "$wm: ... and comes back" wait_for 3 visible "KTVR - Main"
  stop_wm
done

# --- The terminal with no audio output ---------------------------------------
# A lock and an unlock: the lock's sound cue and the spoken "Password Accepted.".
lock_by_keys
if check "locked" wait_for 10 lock_up; then
  check "unlocked" unlock_with marigold
  wait_for 5 gone "KTVR - Lock"
fi
check "the missing audio output is told" wait_for 5 grep -q "no audio output" "$work/ktvr.log"
sleep 1  # the cues of the last commands have been tried too
count() { grep -c "$1" "$work/ktvr.log"; }
check "... in one line, once" [ "$(count "no audio output")" = 1 ]
check "no line of the ALSA library reaches the terminal" [ "$(count "ALSA lib")" = 0 ]
check "no error line of the speech engine" [ "$(count "^error:")" = 0 ]
if [[ $failed -gt 0 ]]; then sed 's/^/  log: /' "$work/ktvr.log" | tail -n 30; fi
stop_program

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
