#!/usr/bin/env bash
# End-to-end test of the Wayland lock client (ktvr-keeper --wayland-lock)
# against sway 1.8.1 run headless (it implements ext-session-lock-v1):
# every output, one of them at scale 2, shows the keeper's teal cover; an
# output added while locked is covered at once; a wrong password turns the
# cover red; a binding of the compositor does not fire while locked; a second
# lock client is refused; the right password unlocks and the keeper ends with
# 0. After kill -9 of the keeper the session stays locked, and a new keeper
# takes the abandoned lock. Debian's own sway 1.7, without the protocol,
# gets a refusal in words and a distinct exit code.
# Usage: wayland_lock_e2e.sh DIST_DIR X_PROBE SCREENSHOT_DIR [COMPOSITOR_PREFIX]
# COMPOSITOR_PREFIX (or $KTVR_TEST_COMPOSITOR) holds the test compositor's
# bin/sway and lib/; without one, scripts/build-test-compositor.sh builds it
# (once, into its cache), and the test is skipped (exit 77) only when the
# packages to build it are missing.
# sway refuses to run as root: as root the compositor and every client run
# as an ordinary user (made with useradd when missing).
here=$(cd "$(dirname "$0")" && pwd)
prefix=${4:-${KTVR_TEST_COMPOSITOR:-}}
if [[ -z $prefix ]]; then
  status=0
  prefix=$(bash "$here/../../scripts/build-test-compositor.sh") || status=$?
  if ((status == 77)); then
    echo "skipped - the test compositor (sway 1.8.1) cannot be built here: bash scripts/install-deps.sh --test"
    exit 77
  fi
  ((status == 0)) || { echo "not ok - the test compositor did not build (status $status)"; exit 1; }
fi
[[ -x $prefix/bin/sway ]] || { echo "not ok - no sway in $prefix"; exit 1; }
[[ -x $1/ktvr-keeper-wayland ]] || { echo "skipped - no ktvr-keeper-wayland in $1"; exit 77; }
x_server=none
source "$here/lib.sh"
for tool in grim wtype python3; do
  command -v "$tool" >/dev/null ||
    { echo "not ok - no $tool here (bash scripts/install-deps.sh --test)"; exit 1; }
done

# --- Who runs it -------------------------------------------------------------
home=$work/home
mkdir -p "$home"
as_user=()
made_user=0
if [[ $(id -u) -eq 0 ]]; then
  user=ktvr-wayland
  if ! id "$user" >/dev/null 2>&1; then
    useradd --system --no-create-home --home-dir "$home" --shell /usr/sbin/nologin "$user" || exit 1
    made_user=1
  fi
  as_user=(setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --init-groups)
  chmod 755 "$work"
  chown "$user:" "$home"
fi
wayland_cleanup() {
  local p
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
  wait 2>/dev/null
  if [[ ${#as_user[@]} -gt 0 ]]; then
    for p in $(pgrep -u "$user"); do kill -9 "$p" 2>/dev/null; done
    wait_for 5 eval '! pgrep -u "$user" >/dev/null'
  fi
  ((made_user)) && userdel "$user" 2>/dev/null
  rm -rf "$work"
}
trap wayland_cleanup EXIT
"${as_user[@]}" mkdir -m 700 "$home/run"
# A client of the compositor, as its user, with nothing of this session.
client() {
  "${as_user[@]}" env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 XDG_RUNTIME_DIR="$home/run" \
    WAYLAND_DISPLAY="$wayland_display" "$@"
}

# --- The program folder: ktvr.ini holds the initial password, marigold -------
prog=$home/prog
cp -r "$dist" "$prog"
if [[ ${#as_user[@]} -gt 0 ]]; then
  chown -R "$user:" "$prog"
  # The compositor's build cache lies in root's home, which the test's user
  # cannot enter: it runs a copy.
  cp -r "$prefix" "$work/compositor"
  chmod -R a+rX "$work/compositor"
  prefix=$work/compositor
fi
libs=$prefix/lib/x86_64-linux-gnu:$prefix/lib

# --- A compositor --------------------------------------------------------------
# start_sway SWAY LIBS OUTPUTS: headless, software rendering, no seat or input
# devices; sets $sway and $wayland_display.
start_sway() {
  local binary=$1 lib=$2 outputs=$3
  rm -f "$home/run"/wayland-* "$home/bound"
  "${as_user[@]}" env -i HOME="$home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$home/run" LD_LIBRARY_PATH="$lib" \
    WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS="$outputs" WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    "$binary" -c "$home/sway.conf" >"$work/sway.log" 2>&1 &
  sway=$!
  pids+=($sway)
  wayland_display=
  local end=$((SECONDS + 20))
  until [[ -S $home/run/wayland-1 ]] || [[ -S $home/run/wayland-0 ]]; do
    if ((SECONDS >= end)) || ! kill -0 "$sway" 2>/dev/null; then
      echo "not ok - $binary did not start:"
      tail -10 "$work/sway.log" | sed 's/^/  /'
      exit 1
    fi
    sleep 0.05
  done
  wayland_display=$(basename "$(ls "$home/run"/wayland-? | head -1)")
}
stop_sway() { kill "$sway" 2>/dev/null; wait "$sway" 2>/dev/null; }
swaymsg_() { client env SWAYSOCK="$(ls "$home/run"/sway-ipc.*.sock | head -1)" LD_LIBRARY_PATH="$libs" "$prefix/bin/swaymsg" "$@"; }

# The share of an output's pixels that are exactly R G B, in percent.
share_of() {  # share_of OUTPUT R G B
  local file=$work/shot-$1.ppm
  client grim -t ppm -o "$1" - >"$file" 2>/dev/null || { echo 0; return; }
  python3 - "$file" "$2" "$3" "$4" <<'EOF_PY'
import sys
data = open(sys.argv[1], 'rb').read()
parts, pos = [], 0
while len(parts) < 4:  # P6, width, height, maximum
    while data[pos:pos + 1].isspace(): pos += 1
    end = pos
    while not data[end:end + 1].isspace(): end += 1
    parts.append(data[pos:end]); pos = end
pixels = data[pos + 1:]
want = bytes(int(v) for v in sys.argv[2:5])
n = len(pixels) // 3
same = sum(1 for i in range(0, n * 3, 3 * 7) if pixels[i:i + 3] == want)
print(int(100 * same / max(1, len(range(0, n * 3, 3 * 7)))))
EOF_PY
}
# Most of the output is R G B (the rest: the cover's line of text).
shows() { (($(share_of "$1" "$2" "$3" "$4") >= 90)); }
teal() { shows "$1" 0 128 128; }
red() { shows "$1" 128 0 0; }
# The desktop: sway's own grey (a quarter white), no lock surface, no colour of the lock.
desktop() { shows "$1" 63 63 63; }
shot_png() { client grim -o "$1" - >"$shots/wayland-$2.png" 2>/dev/null; }

# Keys through a virtual keyboard of its own. sway may drop the first key
# that comes right after such a keyboard's keymap: wtype waits a little first.
type_keys() { client wtype -s 300 "$@" 2>/dev/null; }
press_binding() { type_keys -M ctrl -k b -m ctrl; }

keeper_log=$work/keeper.log
# Started without a shell in between: $keeper is the keeper's own process.
start_keeper() {
  "${as_user[@]}" env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 XDG_RUNTIME_DIR="$home/run" \
    WAYLAND_DISPLAY="$wayland_display" "$prog/ktvr-keeper" --wayland-lock "$prog/ktvr.ini" >>"$keeper_log" 2>&1 &
  keeper=$!
  pids+=($keeper)
}
locked_count() { grep -c "the session is locked" "$keeper_log"; }
ended_with() {  # ended_with PID CODE
  local status
  wait_for 10 not_running "$1" || return 1
  wait "$1"
  status=$?
  [[ $status -eq $2 ]] || { echo "  exit status $status, not $2"; return 1; }
}

# --- Debian's sway 1.7: no session lock protocol ---------------------------
if [[ -x /usr/bin/sway ]]; then
  : >"$home/sway.conf"
  start_sway /usr/bin/sway "" 1
  client "$prog/ktvr-keeper" --wayland-lock "$prog/ktvr.ini" >"$work/refusal" 2>&1
  status=$?
  check "a compositor without ext-session-lock-v1: exit 3, the reason in words" \
    eval '[[ $status -eq 3 && $(cat "$work/refusal") == *"does not offer the session lock protocol (ext-session-lock-v1)"* ]]' ||
    sed 's/^/  /' "$work/refusal"
  check "and it still shows the desktop" desktop HEADLESS-1
  stop_sway
fi

# --- sway 1.8.1: two outputs, the second at scale 2 ------------------------
cat >"$home/sway.conf" <<EOF_CONF
output HEADLESS-1 resolution 1024x768
output HEADLESS-2 resolution 1280x720 scale 2
bindsym Ctrl+b exec touch $home/bound
EOF_CONF
[[ ${#as_user[@]} -gt 0 ]] && chown "$user:" "$home/sway.conf"
start_sway "$prefix/bin/sway" "$libs" 2
check "before the lock the desktop shows" wait_for 10 desktop HEADLESS-1
# The binding works unlocked: it is a fair witness of the lock below.
press_binding
check "unlocked, the compositor's binding fires" wait_for 5 test -e "$home/bound"
rm -f "$home/bound"

start_keeper
check "the keeper says the session is locked" wait_for 10 eval '(($(locked_count) == 1))'
check "every output shows the teal cover (HEADLESS-1)" wait_for 10 teal HEADLESS-1
check "every output shows the teal cover (HEADLESS-2, scale 2)" wait_for 10 teal HEADLESS-2
shot_png HEADLESS-1 locked-1
shot_png HEADLESS-2 locked-2-scale2

swaymsg_ create_output >/dev/null
check "an output added while locked is covered at once" wait_for 10 teal HEADLESS-3
shot_png HEADLESS-3 locked-added

press_binding
sleep 0.5  # a binding that fired would have touched the file by now
check "while locked the compositor's binding does not fire" test ! -e "$home/bound"

"${as_user[@]}" env -i HOME="$home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$home/run" \
  WAYLAND_DISPLAY="$wayland_display" "$prog/ktvr-keeper" --wayland-lock "$prog/ktvr.ini" >"$work/second" 2>&1 &
second=$!
pids+=($second)
check "a second lock client is refused with exit 4, and says so" ended_with $second 4 ||
  sed 's/^/  /' "$work/second"
check "and the first keeps the lock" eval 'running $keeper && teal HEADLESS-1'

type_keys "wrong password" -k Return
check "a wrong password turns every cover red" eval 'wait_for 10 red HEADLESS-1 && wait_for 5 red HEADLESS-2'
shot_png HEADLESS-1 wrong
check "and the lock holds" running $keeper

# --- kill -9 of the keeper: the session stays locked -------------------------
kill -9 $keeper
wait $keeper 2>/dev/null
check "after kill -9 of the keeper no output shows the desktop" \
  eval '! desktop HEADLESS-1 && ! desktop HEADLESS-2 && ! desktop HEADLESS-3'
shot_png HEADLESS-1 keeper-killed
press_binding
sleep 0.5
check "and the binding still does not fire" test ! -e "$home/bound"

start_keeper
check "a new keeper takes the abandoned lock" wait_for 10 eval '(($(locked_count) == 2))'
check "and covers every output again" eval 'wait_for 10 teal HEADLESS-1 && wait_for 10 teal HEADLESS-2 && wait_for 10 teal HEADLESS-3'

type_keys marigold -k Return
check "the right password: the keeper unlocks and ends with 0" ended_with $keeper 0 || tail -5 "$keeper_log" | sed 's/^/  /'
check "every output shows the desktop again" \
  eval 'wait_for 10 desktop HEADLESS-1 && wait_for 10 desktop HEADLESS-2 && wait_for 10 desktop HEADLESS-3'
shot_png HEADLESS-1 unlocked
press_binding
check "unlocked, the binding fires again" wait_for 5 test -e "$home/bound"

echo "# wayland lock: $passed passed, $failed failed"
((failed == 0))
