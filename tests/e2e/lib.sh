# Shared by the end-to-end tests: a private Xvfb, checks, waits, and the
# program started from a fresh copy of its folder. Source it with
# DIST_DIR X_PROBE SCREENSHOT_DIR as the script's arguments.
set -u
dist=$1 probe=$2 shots=$3
work=$(mktemp -d)
mkdir -p "$shots" "$work/run"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run
export XDG_CONFIG_HOME=$work/config
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
export DISPLAY=:$(cat "$work/display")

passed=0 failed=0
check() {  # check NAME COMMAND...
  local name=$1; shift
  if "$@"; then passed=$((passed + 1)); echo "ok - $name"
  else failed=$((failed + 1)); echo "not ok - $name"; fi
}
# Polls COMMAND until it succeeds or SECONDS pass.
wait_for() {
  local seconds=$1; shift
  local end=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS >= end)) && return 1
    sleep 0.05
  done
}
window_of() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
visible() { [[ -n $(window_of "$1") ]]; }
gone() { [[ -z $(window_of "$1") ]]; }
grabs_are() { [[ $("$probe" grabs) == "keyboard=$1 pointer=$1" ]]; }
setting() { sed -n "s/^$1=//p" "$prog/ktvr.ini" | tr -d '\r'; }
set_setting() { sed -i "/^$1=/d" "$prog/ktvr.ini"; sed -i "/^\[KTVR\]/a $1=$2" "$prog/ktvr.ini"; }
shot() { import -window root "$shots/$1.png" 2>/dev/null; }
running() { kill -0 "$1" 2>/dev/null; }
not_running() { ! kill -0 "$1" 2>/dev/null; }

fresh_program() {
  prog=$work/prog-$1
  cp -r "$dist" "$prog"
}
start_program() {
  "$prog/ktvr" >>"$work/ktvr.log" 2>&1 &
  ktvr=$!
  pids+=($ktvr)
}
# SIGTERM ends an unlocked program at once; a locked one only after the
# unlock, so a program still running after a while is killed outright.
stop_program() {
  kill "$ktvr" 2>/dev/null
  wait_for 5 not_running "$ktvr" || kill -9 "$ktvr" 2>/dev/null
  wait "$ktvr" 2>/dev/null
}

# Types the password at the lock screen and presses "Activate".
unlock_with() {
  xdotool key Return
  sleep 1.5  # the password box takes the keyboard at the first one-second tick
  local attempt
  for attempt in 1 2 3; do
    # A slow machine may give the box the keyboard late, or let the entry
    # time out: Enter again (it opens a timed-out entry and changes nothing
    # in an open one), then the whole password over whatever reached it.
    if [[ $attempt -gt 1 ]]; then
      xdotool key Return
      sleep 1.5
      xdotool key ctrl+a
    fi
    xdotool type --delay 15 "$1"
    wait_for 3 visible "KTVR Alert" && break
  done
  visible "KTVR Alert" || return 1
  shot "${2:-accepted}"
  xdotool key Return
  wait_for 3 gone "KTVR Alert" || return 1
  click_activate
}
# "Activate" sits at a fixed place of the layout, centred on the screen.
click_activate() {
  local x=$(((1024 - 809) / 2 + 208 + 184)) y=$(((768 - 609) / 2 + 296 + 12))
  xdotool mousemove $x $y click 1
}
