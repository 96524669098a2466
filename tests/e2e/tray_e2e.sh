#!/usr/bin/env bash
# End-to-end test of the tray icon, its popup menu and the ways out of the
# program, on a private Xvfb: a classic tray (trayer) started after the
# program and restarted, a window manager (openbox) that asks the main window
# to close, a StatusNotifierItem host that draws the menu itself (a stand-in
# on a private D-Bus session bus), and end requests while locked.
# Usage: tray_e2e.sh DIST_DIR X_PROBE SCREENSHOT_DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
python=/usr/bin/python3  # Debian's, with the dbus and gi modules

start_trayer() {
  trayer --edge top --align right --widthtype pixel --width 100 --height 24 >/dev/null 2>&1 &
  trayer_pid=$!
  pids+=($trayer_pid)
}
# The program's icon: its small window inside the tray at the top right.
icon_window() {
  local w X Y WIDTH HEIGHT SCREEN
  for w in $(xdotool search --onlyvisible --classname '^ktvr$' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    if ((X >= 924 && Y < 24 && WIDTH <= 24)); then echo "$w"; return 0; fi
  done
  return 1
}
icon_docked() { [[ -n $(icon_window) ]]; }
icon_gone() { ! icon_docked; }
on_icon() {
  local X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$(icon_window)")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
}
menu_closed() { [[ $("$probe" grabs) == "keyboard=free pointer=free" ]]; }
# "Minimize to System Tray" spans the window 52 pixels above its bottom.
# Moved to within the window: a window manager's frame would shift a place
# taken from the window's geometry.
click_minimize() {
  local X Y WIDTH HEIGHT SCREEN main
  main=$(window_of "KTVR - Main")
  eval "$(xdotool getwindowgeometry --shell "$main")"
  xdotool mousemove --window "$main" $((WIDTH / 2)) $((HEIGHT - 52)) click 1
}
right_click_icon() {
  on_icon
  xdotool click 3
  wait_for 3 menu_holds_grabs
}

# --- A classic tray that starts after the program ---------------------------
fresh_program tray
start_program
check "main window shown with no tray running" wait_for 10 visible "KTVR - Main"
check "the program runs on without a tray" running "$ktvr"
start_trayer
check "the icon docks in a tray started after the program" wait_for 10 icon_docked
shot tray_docked

click_minimize
check "Minimize to System Tray hides the main window" wait_for 3 gone "KTVR - Main"
check "the icon stays while the window is hidden" icon_docked
on_icon
xdotool click 1
sleep 0.6
check "a single click on the icon does nothing" gone "KTVR - Main"
on_icon
xdotool click --repeat 2 --delay 80 1
check "a double-click on the icon brings the window back" wait_for 3 visible "KTVR - Main"

click_minimize
wait_for 3 gone "KTVR - Main"
on_icon
xdotool mousedown 3
sleep 0.6
check "pressing the right button on the icon opens nothing yet" [ "$("$probe" grabs)" = "keyboard=free pointer=taken" ]
xdotool mouseup 3
check "releasing it opens the popup menu" wait_for 3 menu_holds_grabs
shot tray_popup
xdotool key Down Down Down Return   # Commands, Help, Maximize
check "Maximize from the popup shows the window" wait_for 3 visible "KTVR - Main"
check "the menu has closed" wait_for 3 menu_closed

# A second start, with the window hidden in the tray: its user gets it back.
click_minimize
wait_for 3 gone "KTVR - Main"
"$prog/ktvr" >>"$work/ktvr.log" 2>&1 &
second=$!
pids+=($second)
check "a second start says KTVR is already running" wait_for 10 visible "KTVR Alert"
check "the running copy waits for the box to close" gone "KTVR - Main"
xdotool windowfocus --sync "$(window_of "KTVR Alert")" key Return
check "the second copy ends" wait_for 5 not_running "$second"
check "the running copy shows its main window" wait_for 5 visible "KTVR - Main"
shot second_start_shows_main

# The tray goes away while the window is hidden in it: the window comes back.
click_minimize
wait_for 3 gone "KTVR - Main"
kill "$trayer_pid"
wait_for 5 not_running "$trayer_pid"
check "the window hidden in a tray that goes away is shown" wait_for 5 visible "KTVR - Main"
start_trayer
check "the icon comes back when the tray is restarted" wait_for 10 icon_docked

click_minimize
wait_for 3 gone "KTVR - Main"
right_click_icon
xdotool key x   # E&xit
check "Exit from the popup shows the hidden window for its countdown" wait_for 3 visible "KTVR - Main"
sleep 1.2
shot exit_countdown
check "the program does not end at once" running "$ktvr"
check "the exit countdown ends the program" wait_for 8 not_running "$ktvr"
check "its icon is gone from the tray" wait_for 3 icon_gone
kill "$trayer_pid" 2>/dev/null

# --- A window manager's close requests -------------------------------------
openbox >/dev/null 2>&1 &
pids+=($!)
wait_for 5 bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window'
fresh_program wm
set_setting Xtimepass 8
start_program
check "main window shown under openbox" wait_for 10 visible "KTVR - Main"
# No tray runs here: the window goes to the taskbar, never out of reach.
iconic() { xprop -id "$(xdotool search --name "^$1\$" | head -1)" WM_STATE 2>/dev/null | grep -q Iconic; }
click_minimize
check "with no tray, Minimize to System Tray minimizes to the taskbar" wait_for 3 iconic "KTVR - Main"
check "and no tray icon window is left on the screen" icon_gone
wmctrl -a "KTVR - Main"
check "the minimized window comes back from the taskbar" wait_for 3 visible "KTVR - Main"
wmctrl -c "KTVR - Main"
sleep 1.5
check "a window manager's close does not close the main window" visible "KTVR - Main"
check "nor end the program at once" running "$ktvr"
shot wm_close_countdown
check "it starts the exit countdown, which ends the program" wait_for 8 not_running "$ktvr"

start_program
wait_for 10 visible "KTVR - Main"
xdotool windowactivate --sync "$(window_of "KTVR - Main")" key alt+F4
sleep 1.5
check "Alt+F4 leaves the window open" visible "KTVR - Main"
check "and the countdown ends the program" wait_for 8 not_running "$ktvr"

# --- Nothing ends a locked program -----------------------------------------
start_program
wait_for 10 visible "KTVR - Main"
xdotool windowactivate --sync "$(window_of "KTVR - Main")" key ctrl+l
check "locked under openbox" wait_for 8 visible "KTVR - Lock"
wait_for 3 grabs_are taken
"$probe" close "$(xdotool search --name '^KTVR - Main$' | head -1)"
kill -TERM "$ktvr"
kill -INT "$ktvr"
sleep 7   # longer than any countdown
check "a close request and SIGTERM leave a locked program running" running "$ktvr"
check "and the desktop locked" grabs_are taken
shot locked_after_end_requests
check "the unlock still works" unlock_with marigold locked_end_accepted
check "after the unlock the program ends as it was asked" wait_for 8 not_running "$ktvr"
check "and leaves nothing grabbed" grabs_are free

# --- Help, reports and the About box on a real display ----------------------
# Documents open through xdg-open: a stand-in notes the folder it runs in and
# what it was asked to open.
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "$PWD|$1" >>"%s/opened"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
saved_path=$PATH
export PATH=$work/bin:$PATH
opened() { grep -qxF "/|$1" "$work/opened" 2>/dev/null; }
fresh_program windows
set_setting Xtimes 4
start_program
wait_for 10 visible "KTVR - Main"
xdotool windowactivate --sync "$(window_of "KTVR - Main")" key F1
check "F1 opens help.txt from the program's folder, in the root folder" wait_for 5 opened "$prog/help.txt"

xdotool windowactivate --sync "$(window_of "KTVR - Main")" key ctrl+r
check "Ctrl+R opens the reports window" wait_for 5 visible "KTVR - Reports"
reports=$(window_of "KTVR - Reports")
xdotool mousemove --window "$reports" 40 156 click 1   # "Lock Stats"
xdotool mousemove --window "$reports" 155 189 click 1  # "Generate Report"
check "Generate Report opens the report" wait_for 5 opened "$prog/report.txt"
check "the report counts the locks, in lines ending CR LF" \
  grep -qF $'The system has been locked 4 times.\r' "$prog/report.txt"
shot reports
xdotool key Escape
check "the reports window closes" wait_for 5 gone "KTVR - Reports"

xdotool windowactivate --sync "$(window_of "KTVR - Main")" key alt+h a
check "Help > About opens the About box" wait_for 5 visible "About KTVR"
shot about
xdotool key alt+s
check "with no system information program installed, the box says so" wait_for 5 visible "ktvr"
shot sysinfo_unavailable
xdotool key Return
wait_for 5 gone "ktvr"
xdotool key Escape
check "Escape closes the About box" wait_for 5 gone "About KTVR"

xdotool windowactivate --sync "$(window_of "KTVR - Main")" key alt+h u
check "Help > Check for Update opens the update window" wait_for 5 visible "KTVR - Check For Update"
shot update
xdotool mousemove --window "$(window_of "KTVR - Check For Update")" 48 180 click 1   # "Check"
# This build keeps the placeholder web site: Check says so in the window and
# asks nothing, not even about the connection.
sleep 1.5
check "Check with no update address asks nothing" gone "KTVR Alert"
check "the update window stays open" visible "KTVR - Check For Update"
shot update_no_address
xdotool key Escape
check "Escape closes the update window" wait_for 5 gone "KTVR - Check For Update"
stop_program
export PATH=$saved_path

# --- A desktop that draws the tray menu itself (StatusNotifierItem) ---------
eval "$(dbus-daemon --session --fork --print-address=1 --print-pid=1 | {
  read -r address; read -r pid; echo "export DBUS_SESSION_BUS_ADDRESS='$address'; bus_pid=$pid"; })"
pids+=($bus_pid)
"$python" "$here/sni_host.py" serve >"$work/sni.log" 2>&1 &
pids+=($!)
wait_for 5 grep -q "watcher ready" "$work/sni.log"
fresh_program sni
start_program
check "main window shown with a StatusNotifierItem host" wait_for 10 visible "KTVR - Main"
check "the icon registers with the host" wait_for 5 grep -q "^registered" "$work/sni.log"
"$python" "$here/sni_host.py" layout >"$work/layout" 2>&1
offers_popup_menu() {
  local label
  for label in Commands "Lock System" Password Reports Options "Check For Update" Help "Help File" About \
    Maximize Exit Cancel; do
    grep -qF "'$label'" "$work/layout" || return 1
  done
}
check "the host is offered the popup menu" offers_popup_menu
click_minimize
wait_for 3 gone "KTVR - Main"
"$python" "$here/sni_host.py" click Maximize >/dev/null
check "Maximize chosen in the host's menu shows the window" wait_for 3 visible "KTVR - Main"
click_minimize
wait_for 3 gone "KTVR - Main"
"$python" "$here/sni_host.py" activate 0 0 >/dev/null
check "activating the icon shows the window" wait_for 3 visible "KTVR - Main"
"$python" "$here/sni_host.py" click Exit >/dev/null
sleep 1.5
check "Exit chosen in the host's menu starts the countdown" running "$ktvr"
check "which ends the program" wait_for 8 not_running "$ktvr"
check "the icon leaves the host" wait_for 5 grep -q "^unregistered" "$work/sni.log"

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
