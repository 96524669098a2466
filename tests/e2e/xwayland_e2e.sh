#!/usr/bin/env bash
# End-to-end test of a Wayland session that the environment does not name:
# sway, headless, with XWayland, and the program started with only DISPLAY
# set (as under sudo, env -i or ssh). The X server there is XWayland, whose
# grabs hold nothing of the compositor's desktop: every lock is refused and
# says so, nothing is grabbed, and nothing is called locked.
# Usage: xwayland_e2e.sh DIST_DIR X_PROBE SCREENSHOT_DIR
# sway refuses to run as root: as root the compositor and every client run
# as an ordinary user (made with useradd when missing).
here=$(cd "$(dirname "$0")" && pwd)
x_server=none
source "$here/lib.sh"
for tool in sway Xwayland; do
  command -v "$tool" >/dev/null ||
    { echo "not ok - no $tool here (packages: sway xwayland; bash scripts/install-deps.sh --test)"; exit 1; }
done

# --- Who runs it -------------------------------------------------------------
home=$work/home
mkdir -p "$home"
as_user=()
source "$here/../support/test_user.sh"
if [[ $(id -u) -eq 0 ]]; then
  make_test_user "ktvr-xw-$$" "$home" --own  # one user a run
  user=$test_user
  as_user=("${as_test_user[@]}")
  # Made by sway's user otherwise, and then closed to every other user's X server.
  [[ -d /tmp/.X11-unix ]] || install -d -m 1777 /tmp/.X11-unix
  chmod 755 "$work"
  chown "$user:" "$home"
fi
xwayland_cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  # XWayland, sway's child, and anything else the test's user still runs.
  remove_test_user
  rm -rf "$work"
}
trap xwayland_cleanup EXIT
# Runs a command as that user with only what a bare start has: DISPLAY, and
# no WAYLAND_DISPLAY, no XDG_SESSION_TYPE, no session or system bus.
bare() {
  timeout -k 5 20 "${as_user[@]}" env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$DISPLAY" \
    XDG_RUNTIME_DIR="$home/run" DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent \
    DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent "$@"
}
# The same, kept running: the program.
start_bare_program() {
  "${as_user[@]}" env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$home/run" \
    DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent \
    "$prog/ktvr" >>"$work/ktvr.log" 2>&1 &
  ktvr=$!
  pids+=($ktvr)
}

# --- sway, headless, with XWayland -------------------------------------------
# No GPU, no seat, no input devices: the headless backend and the software
# renderer. XWayland takes the first free display number, as Xvfb does with
# -displayfd in the other tests; the lock files keep them apart.
"${as_user[@]}" mkdir -m 700 "$home/run" "$home/sway-run"
echo "xwayland force" >"$home/sway.conf"
"${as_user[@]}" env -i HOME="$home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$home/sway-run" WLR_BACKENDS=headless \
  WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway -c "$home/sway.conf" -d >"$work/sway.log" 2>&1 &
sway=$!
pids+=($sway)
# The display whose lock file names sway's process.
xwayland_display() {
  local lock
  for lock in /tmp/.X*-lock; do
    [[ $(tr -d ' \n\0' <"$lock" 2>/dev/null) == "$sway" ]] || continue
    lock=${lock#/tmp/.X}
    echo ":${lock%-lock}"
    return 0
  done
  return 1
}
wait_for 20 xwayland_display ||
  { echo "not ok - sway with XWayland did not start:"; grep -e ERROR -e Xwayland "$work/sway.log" | tail -10 | sed 's/^/  /'; exit 1; }
export DISPLAY=$(xwayland_display)
# The probe runs as the same user: XWayland lets in that user's clients only.
cat >"$home/probe" <<EOF_PROBE
#!/bin/sh
exec ${as_user[*]} env -i DISPLAY=$DISPLAY "$probe" "\$@"
EOF_PROBE
chmod 755 "$home/probe"
probe=$home/probe
x_answers() { "$probe" grabs >/dev/null 2>&1; }
check "XWayland answers on $DISPLAY" wait_for 20 x_answers
check "and is XWayland: its outputs say so" eval 'xrandr_outputs=$(bare xrandr 2>/dev/null); [[ $xrandr_outputs == *XWAYLAND* ]]'

# --- The program refuses to lock ----------------------------------------------
prog=$home/prog
cp -r "$dist" "$prog"
[[ ${#as_user[@]} -gt 0 ]] && chown -R "$user:" "$prog"
refused() {  # refused OPTION: ends with 1 and says why, nothing grabbed or shown
  local err status
  # Into a file: a lock that was taken would leave its keeper holding a pipe.
  bare "$prog/ktvr" "$1" >/dev/null 2>"$work/refusal"
  status=$?
  err=$(cat "$work/refusal")
  echo "$err" >>"$work/ktvr.log"
  [[ $status -eq 1 && $err == *"KTVR locks X11 desktops and Wayland desktops whose display it is told (WAYLAND_DISPLAY), and this session is neither, so the system was NOT locked."* ]] &&
    grabs_are free && gone "KTVR - Lock" && gone "KTVR - Cover"
}
check "ktvr --lock with none running is refused" refused --lock
check "ktvr --locked is refused" refused --locked
check "neither left a program running" eval '! pgrep -f "^$prog/ktvr" >/dev/null'

start_bare_program
check "a plain start shows the main window" wait_for 15 visible "KTVR - Main"
check "ktvr --lock with a copy running is refused" refused --lock
check "and the running copy does not lock" eval '! wait_for 3 visible "KTVR - Lock" && grabs_are free'
stop_program

# Locked at start-up by its setting: the program says so and holds nothing;
# SIGTERM while it says so ends the program at once.
set_setting Xchk1 True
[[ ${#as_user[@]} -gt 0 ]] && chown "$user:" "$prog/ktvr.ini"
: >"$work/ktvr.log"
start_bare_program
check "locked at start-up by its setting: the box says NOT locked" wait_for 15 visible "KTVR Alert"
check "and nothing is grabbed, covered or shown locked" eval 'grabs_are free && gone "KTVR - Lock" && gone "KTVR - Cover"'
kill -TERM "$ktvr"
check "SIGTERM while that box is open ends the program at once" wait_for 5 not_running "$ktvr"
check "without a word of ending after an unlock" eval '! grep -q "while locked" "$work/ktvr.log"'

echo "# $passed passed, $failed failed"
[[ $failed -eq 0 ]]
