#!/usr/bin/env bash
# End-to-end test of the lock on several monitors: the built program under a
# private Xorg with the dummy driver (Xvfb knows one monitor only), two
# monitors side by side, a third added while locked, and a second X client
# (x_probe) with magenta windows that must not show while locked.
# Usage: monitors_e2e.sh DIST_DIR X_PROBE SCREENSHOT_DIR
here=$(cd "$(dirname "$0")" && pwd)
x_server=dummy
source "$here/lib.sh"

# --- Two monitors of 1024x1152 side by side on one 2048x1152 output. LEFT
# is the primary monitor and holds the pointer.
two_monitors() {
  if ! xrandr | grep -q '^ *2048x1152 '; then
    xrandr --newmode 2048x1152 197.00 2048 2184 2400 2752 1152 1155 1160 1195 -hsync +vsync &&
      xrandr --addmode DUMMY0 2048x1152 || return 1
  fi
  xrandr --output DUMMY0 --mode 2048x1152 --primary &&
    xrandr --setmonitor '*LEFT' 1024/270x1152/300+0+0 DUMMY0 &&
    xrandr --setmonitor RIGHT 1024/270x1152/300+1024+0 none || return 1
  xdotool mousemove 512 576
}
if ! two_monitors >>"$work/xrandr.log" 2>&1; then
  echo "not ok - xrandr could not make two monitors on the dummy X server:"
  sed 's/^/  /' "$work/xrandr.log"
  exit 1
fi

# "NAME X Y WIDTH HEIGHT" for each monitor.
monitors() {
  xrandr --listmonitors |
    sed -n 's|^ *[0-9]*: [+*]*\([^ ]*\) \([0-9]*\)/[0-9]*x\([0-9]*\)/[0-9]*+\([0-9]*\)+\([0-9]*\).*|\1 \4 \5 \2 \3|p'
}
monitor() { monitors | grep "^$1 "; }
screen_is() { [[ $(xdpyinfo | sed -n 's/^ *dimensions: *\([0-9x]*\) pixels.*/\1/p') == "$1" ]]; }
check "the dummy X server shows two monitors on a 2048x1152 screen" \
  eval '[[ $(monitors | wc -l) == 2 ]] && screen_is 2048x1152'

# What the screen shows, pixel by pixel: how many pixels of a colour, and the
# box around them (x0,y0,x1,y1), in an area (X Y W H) or on the whole screen.
count_of() { "$probe" colour "$@" | sed -n 's/^count=\([0-9]*\).*/\1/p'; }
box_of() { "$probe" colour "$@" | sed -n 's/.* box=//p'; }
# Every pixel of the area has the colour: COLOUR NAME (a monitor).
all_of() {
  local name x y w h
  read -r name x y w h <<<"$(monitor "$2")"
  [[ -n $name && $(count_of "$1" "$x" "$y" "$w" "$h") == $((w * h)) ]]
}
no_magenta() { [[ $(count_of FF00FF) == 0 ]]; }
# The name of the monitor that holds the whole box "x0,y0,x1,y1".
monitor_holding() {
  local x0 y0 x1 y1 name x y w h
  IFS=, read -r x0 y0 x1 y1 <<<"$1"
  [[ -n $x1 ]] || return 1
  while read -r name x y w h; do
    if ((x0 >= x && x1 < x + w && y0 >= y && y1 < y + h)); then echo "$name"; return 0; fi
  done < <(monitors)
  return 1
}

geometry_is() {  # WINDOW-NAME WIDTHxHEIGHT: at 0,0 with that size
  local g
  g=$(xdotool getwindowgeometry "$(window_of "$1")" 2>/dev/null)
  [[ $g == *"Position: 0,0"* && $g == *"Geometry: $2"* ]]
}
covers() {  # WINDOW-NAME WIDTHxHEIGHT: at 0,0 and at least that large
  local g w h
  g=$(xdotool getwindowgeometry "$(window_of "$1")" 2>/dev/null)
  [[ $g == *"Position: 0,0"* && $g =~ Geometry:\ ([0-9]+)x([0-9]+) ]] || return 1
  w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]}
  ((w >= ${2%x*} && h >= ${2#*x}))
}

# Magenta windows of another client, mapped before the lock: one over both
# monitors, and one where a third monitor will be, outside the screen as it
# is now (so not visible yet).
"$probe" calm "Calm" >"$work/calm" &
pids+=($!)
"$probe" calm "Beyond" 2048 0 1024 1152 >"$work/beyond" &
pids+=($!)
wait_for 5 grep -q ready "$work/calm"
wait_for 5 grep -q ready "$work/beyond"
check "before the lock the probe sees its magenta on both monitors" all_of FF00FF LEFT
check "(right monitor too)" all_of FF00FF RIGHT

# --- 1. Locked on two monitors: keyboard and pointer taken, nothing of the
# other client's windows visible anywhere.
fresh_program monitors
set_setting Xchk1 True
set_setting Xtimepass 30
start_program
check "a locked start on two monitors: the lock screen is up and holds keyboard and pointer" wait_for 15 lock_up
check "the lock screen covers both monitors" wait_for 5 geometry_is "KTVR - Lock" 2048x1152
check "no magenta pixel anywhere on the 2048x1152 screen" wait_for 5 no_magenta
shot monitors_locked_two

# --- 3. The layout sits on one monitor: LEFT, the primary one, which also
# holds the pointer. The light grey bands span that monitor alone, the
# "Password:" label, the message (both green) and the password box lie inside
# it, and every other monitor is plain teal.
# NOTE: the lock screen's layout is being moved onto one monitor; until that
# change is in, the layout is centred on all monitors together, straddles the
# seam at x=1024, and these checks fail.
layout_on_left() {
  local name x y w h grey green box other fine=0
  read -r name x y w h <<<"$(monitor LEFT)"
  grey=$(box_of E0E0E0)   # the bands around the layout
  green=$(box_of 00C000)  # "Password:" and the message above it
  box=$(box_of EFEFEF)    # the password box and "Activate", both disabled until Enter
  echo "  layout: grey bands $grey, green text $green, password box and button $box"
  if [[ $grey != "$x,$y,$((x + w - 1)),$((y + h - 1))" ]]; then
    echo "  the grey bands do not frame LEFT alone ($x,$y,$((x + w - 1)),$((y + h - 1)))"; fine=1
  fi
  [[ $(monitor_holding "$green") == LEFT ]] || { echo "  the green text is not all on LEFT"; fine=1; }
  [[ $(monitor_holding "$box") == LEFT ]] || { echo "  the password box and button are not all on LEFT"; fine=1; }
  while read -r other _; do
    [[ $other == LEFT ]] || all_of 008080 "$other" || { echo "  $other is not plain teal"; fine=1; }
  done < <(monitors)
  return $fine
}
check "the layout is on the primary monitor alone, the other one plain teal (fails until the layout change)" \
  layout_on_left

# --- 2. A third monitor added while locked: the screen grows to 3072x1152,
# and the magenta window that was beyond its old edge must never show.
# First the probe grows the screen itself, as "xrandr --fb 3072x1152" does,
# and looks at the new part with its very next request, which the server
# answers before any other client can have answered the growth. The screen
# shrinks back each time, and this is done a few times: the dummy server does
# not always show the new part's windows at once on the first growth.
# The keeper's cover reaches as far as the screen may ever grow, so the new
# part is covered before it shows.
first_looks=()
for _ in 1 2 3 4; do
  first_looks+=("$("$probe" grow 3072 1152)")
  wait_for 5 geometry_is "KTVR - Lock" 3072x1152
  xrandr --fb 2048x1152 >>"$work/xrandr.log" 2>&1
  wait_for 5 geometry_is "KTVR - Lock" 2048x1152
done
echo "  first looks at the new part: ${first_looks[*]}"
check "the new part is covered the moment the screen grows" \
  eval '[[ "${first_looks[*]}" == "magenta=0 magenta=0 magenta=0 magenta=0" ]]'
check "the lock holds through the growing and shrinking" lock_up

# Then the monitor is added for good, with the watcher trying the grabs and
# looking at the screen all along, until the screen has settled.
start_watch
sleep 0.3  # a few looks at the screen as it was
xrandr --fb 3072x1152 >>"$work/xrandr.log" 2>&1
xrandr --setmonitor THIRD 1024/270x1152/300+2048+0 none >>"$work/xrandr.log" 2>&1
check "the screen is now 3072x1152 with three monitors" \
  eval 'screen_is 3072x1152 && [[ $(monitors | wc -l) == 3 ]]'
check "the keeper's cover covers the grown screen" wait_for 5 covers "KTVR - Cover" 3072x1152
check "the lock screen grows over the new monitor" wait_for 10 geometry_is "KTVR - Lock" 3072x1152
sleep 0.5  # and a few more looks once it has settled
stop_watch
check "while the monitor was added, no grab and no magenta pixel got through" \
  grep -q '^grabbed=0 seen=0 rounds=[1-9]' "$work/watch"
check "the lock still holds keyboard and pointer" lock_up
check "no magenta pixel anywhere on the 3072x1152 screen" no_magenta
shot monitors_locked_three
check "with three monitors the layout stays on the primary one alone (fails until the layout change)" \
  layout_on_left

# --- 4. The password unlocks: "Activate" is found from where the layout's
# grey bands are. Then the grabs are free and the magenta windows show again,
# the one on the new monitor whole.
IFS=, read -r x0 y0 x1 y1 <<<"$(box_of E0E0E0)"
layout_area="$x0 $y0 $((x1 - x0 + 1)) $((y1 - y0 + 1))"
check "the password unlocks" unlock_with marigold monitors_accepted
lock_gone_and_free() { gone "KTVR - Lock" && grabs_are free; }
check "unlocked: lock screen gone and grabs free" wait_for 5 lock_gone_and_free
check "the magenta window on the new monitor shows whole again" wait_for 5 all_of FF00FF THIRD
magenta_on() {
  local name x y w h
  read -r name x y w h <<<"$(monitor "$1")"
  [[ $(count_of FF00FF "$x" "$y" "$w" "$h") -gt 0 ]]
}
check "magenta shows again on the first two monitors" eval 'magenta_on LEFT && magenta_on RIGHT'
shot monitors_unlocked
stop_program

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
