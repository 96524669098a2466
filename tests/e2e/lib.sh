# Shared by the end-to-end tests: a private X server, checks, waits, and the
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

# The X server: a private Xvfb of 1024x768; with x_server=xvfb2 set before
# sourcing this file, an Xvfb of two X screens, :N.0 of 1024x768 and :N.1 of
# 800x600 (DISPLAY names the first); with x_server=dummy, Xorg with its dummy
# driver, which can show several monitors (see dummy_x_server below), or none.
# Waits up to 20 s for the X server PID to write its display number to
# $work/display and exports DISPLAY; fails when the server ends or is late.
await_display() {
  local server=$1 end=$((SECONDS + 20))
  until [[ -s $work/display ]]; do
    if ! kill -0 "$server" 2>/dev/null || ((SECONDS >= end)); then return 1; fi
    sleep 0.05
  done
  export DISPLAY=:$(cat "$work/display")
}
# -noreset: by default an X server resets once its last client has gone, and
# drops any client whose connection came in as it did so. The program's entry
# asks the server a question over a connection of its own and closes it just
# before the keeper and the program connect, so without this the first start
# of a test could be refused its display (seen once on a freshly booted machine).
start_xvfb() {  # [EXTRA SCREEN...]
  local screens=(-screen 0 1024x768x24) n=1 size
  for size in "$@"; do screens+=(-screen $((n++)) "${size}x24"); done
  Xvfb -displayfd 3 "${screens[@]}" -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
  local xvfb=$!
  pids+=($xvfb)
  if ! await_display "$xvfb"; then
    echo "not ok - Xvfb could not be started"
    exit 1
  fi
}
# Xorg with the dummy driver, everything it reads and writes in $work/xorg:
# its own configuration (an empty configuration folder, so that nothing of
# the machine's is read), its log, no input devices of the machine, no
# listening on TCP, and no switch of virtual terminal. A framebuffer of up to
# 3200x1200 that xrandr can divide into monitors. Xorg wants to be run by
# root (or be allowed by Xorg.wrap); whatever keeps it from starting is told.
dummy_x_server() {
  local dir=$work/xorg
  mkdir -p "$dir/conf.d"
  echo "# nothing: the test's own xorg.conf is all" >"$dir/conf.d/00-none.conf"
  cat >"$dir/xorg.conf" <<'EOF_CONF'
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 3200 1200
  EndSubSection
EndSection
EOF_CONF
  Xorg -displayfd 3 -config "$dir/xorg.conf" -configdir "$dir/conf.d" -logfile "$dir/Xorg.log" \
    -noreset -nolisten tcp -sharevts -novtswitch 3>"$work/display" >"$dir/stderr" 2>&1 &
  local xorg=$!
  pids+=($xorg)
  if ! await_display "$xorg"; then
    echo "not ok - the dummy X server (Xorg with xserver-xorg-video-dummy) could not be started:"
    grep -h -e '(EE)' -e 'Fatal' -e 'denied' -e 'not found' "$dir/Xorg.log" "$dir/stderr" 2>/dev/null | sed 's/^/  /' | tail -15
    command -v Xorg >/dev/null || echo "  no Xorg here (packages: xserver-xorg-core xserver-xorg-video-dummy)"
    exit 1
  fi
}
# x_server=none: the script brings its own (and sets DISPLAY).
case ${x_server:-xvfb} in
  dummy) dummy_x_server ;;
  xvfb2) start_xvfb 800x600 ;;
  none) ;;
  *) start_xvfb ;;
esac

passed=0 failed=0
check() {  # check NAME COMMAND...
  local name=$1; shift
  if "$@"; then passed=$((passed + 1)); echo "ok - $name"
  else failed=$((failed + 1)); echo "not ok - $name"; return 1; fi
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
window_of() { "$probe" find "$1" 2>/dev/null; }
visible() { [[ -n $(window_of "$1") ]]; }
gone() { [[ -z $(window_of "$1") ]]; }
grabs_are() { [[ $("$probe" grabs) == "keyboard=$1 pointer=$1" ]]; }
# A menu of the program on the screen: one of its override-redirect windows.
# Looking must not touch the grabs: a menu takes them once, as it maps, and
# a probe holding them at that moment would leave the menu open without them.
menu_shown() { "$probe" popup ktvr >/dev/null 2>&1; }
# A menu is open and holds keyboard and pointer; the grabs are tried only
# once the menu is seen.
menu_holds_grabs() { menu_shown && grabs_are taken; }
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

lock_up() { visible "KTVR - Lock" && grabs_are taken; }
# The settings file counts N locks. The count is written just after the
# unlock gives the main window back: wait for it.
xtimes_is() { [[ $(setting Xtimes) == "$1" ]]; }
locks_counted() { wait_for 3 xtimes_is "$1"; }
# Ctrl+L in the main window: the lock countdown begins.
lock_by_keys() { xdotool windowfocus --sync "$(window_of "KTVR - Main")" key ctrl+l; }
# The stored password is a new salted hash, not the script's $old_hash.
hash_changed() { local h; h=$(setting Xcryptpass); [[ $h == '$argon2id$'* && $h != "$old_hash" ]]; }

# The window manager named NAME (any case) runs: the root names its check
# window, and that window (gone with a window manager that has ended) names it.
wm_running() {
  local id
  id=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')
  [[ -n $id ]] && xprop -id "$id" _NET_WM_NAME 2>/dev/null | grep -qi "$1"
}

# Opens the password window from the main window (Ctrl+P) and fills in the
# old password and the new one twice, leaving Save to the caller.
fill_password_window() {
  xdotool windowfocus --sync "$(window_of "KTVR - Main")" key ctrl+p
  check "Ctrl+P opens the password window" wait_for 5 visible "KTVR - Password"
  # Without a window manager the keyboard follows the pointer: rest it on the window.
  eval "$(xdotool getwindowgeometry --shell "$(window_of "KTVR - Password")")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  xdotool type --delay 15 "$1"
  xdotool key Tab; xdotool type --delay 15 "$2"
  xdotool key Tab; xdotool type --delay 15 "$2"
}

# The watcher: a second client that, until told to stop, keeps trying to grab
# keyboard and pointer and looks at every pixel of the screen for magenta,
# the colour of the probe's windows (x_probe calm).
start_watch() {
  rm -f "$work/stop" "$work/watch"
  "$probe" watch "$work/stop" >"$work/watch" 2>>"$work/ktvr.log" &
  watcher=$!
  pids+=($watcher)
}
stop_watch() {
  touch "$work/stop"
  wait "$watcher" 2>/dev/null
  echo "  watcher: $(cat "$work/watch")"
}

# Types the password at the lock screen and presses "Activate".
unlock_with() {
  xdotool key Return
  sleep 1.5  # past the entry's first one-second tick (the box has the keyboard from Enter on)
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
  if ! visible "KTVR Alert"; then
    tell_unlock_failure "no \"Password Accepted.\" box"
    return 1
  fi
  shot "${2:-accepted}"
  # What the caller does while the box is up: a function named in
  # $while_accepted.
  [[ -n ${while_accepted:-} ]] && "$while_accepted"
  xdotool key Return
  if ! wait_for 3 gone "KTVR Alert"; then
    tell_unlock_failure "the \"Password Accepted.\" box stays after Enter"
    return 1
  fi
  click_activate
}
# What a failed unlock leaves to go on: where the keyboard's focus is, what
# the lock screen shows, and the program's and keeper's last words.
tell_unlock_failure() {
  shot unlock_failed
  echo "  $1; focus on: $(xdotool getwindowfocus getwindowname 2>&1 | head -n 1)"
  echo "  focus id $(xdotool getwindowfocus 2>&1 | head -n 1); lock $(window_of "KTVR - Lock"), box $(window_of "KTVR Alert"), cover $(window_of "KTVR - Cover")"
  echo "  grabs: $("$probe" grabs 2>&1)"
  program_log
}
# The program's and keeper's last words.
program_log() {
  [[ -f $work/ktvr.log ]] && tail -n 20 "$work/ktvr.log" | sed 's/^/  log: /'
  return 0
}
# "Activate" sits at a fixed place of the layout (809x609), which is centred
# on an area: the screen, or the monitor the lock screen shows it on
# (layout_area="LEFT TOP WIDTH HEIGHT").
layout_area="0 0 1024 768"
click_activate() {
  local left top width height
  read -r left top width height <<<"$layout_area"
  local x=$((left + (width - 809) / 2 + 208 + 184)) y=$((top + (height - 609) / 2 + 296 + 12))
  xdotool mousemove $x $y click 1
}

source "$(dirname "${BASH_SOURCE[0]}")/../support/login_manager.sh"
