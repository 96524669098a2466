#!/usr/bin/env bash
# Benchmarks of the built program under a private Xvfb. Prints medians of
# several runs: start to main window, "Lock" to the grab a second client sees
# and to the lock window mapped, a locked start's exec to grab, CPU time and
# context switches of the program and of the X server over 20 s of an idle
# lock, and the program's peak memory while locked; beside i3lock in the same
# run, a locked start's exec to grab; the lock keeper: from killing the
# program while locked to the keeper's grab, and the resident memory of
# program and keeper while locked, beside i3lock's; the cost of one event
# handed to a handler (time, heap allocations and signal-mask system calls
# per event); on the Wayland test compositor, swaylock's exec to the `locked`
# event and its resident memory, beside KTVR's.
# Usage: bench/lock_bench.sh [BUILD_DIR] [RUNS]
set -u
build=$(cd "${1:-build}" && pwd)
runs=${2:-5}
dist=$build/dist probe=$build/tests/x_probe
[[ -x $dist/ktvr && -x $probe ]] || { echo "build the program and its tests first (bash scripts/test.sh)"; exit 1; }
work=$(mktemp -d)
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run
trap 'kill $(jobs -p) 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
export DISPLAY=:$(cat "$work/display")

median() { sort -n | awk '{a[NR]=$1} END {if (NR) print (NR % 2 ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2)}'; }
ms_between() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.1f\n", (b - a) / 1e6}'; }
fresh() { rm -rf "$work/prog"; cp -r "$dist" "$work/prog"; }
setting() { sed -i "/^\[KTVR\]/a $1=$2" "$work/prog/ktvr.ini"; }
# Ends a program and its keeper. A locked program ends only after its
# unlock, and a killed one is started again by its keeper: the keeper is
# stopped first, so it cannot act, then both are killed.
stop() {
  local keepers
  keepers=$(pgrep -f "^$work/prog/ktvr-keeper ")
  [[ -n $keepers ]] && kill -STOP $keepers
  kill -9 "$1" 2>/dev/null
  wait "$1" 2>/dev/null
  [[ -n $keepers ]] && kill -9 $keepers 2>/dev/null
  return 0
}
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }  # utime + stime, clock ticks
switches() { cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ {n += $2} END {print n}'; }
hz=$(getconf CLK_TCK)

start=() lock=() covered=() locked_start=() i3lock_start=()
for _ in $(seq "$runs"); do
  # Start to main window shown.
  fresh
  "$probe" waitmap "KTVR - Main" >"$work/t" & waiter=$!
  sleep 0.2
  t0=$(date +%s%N)
  "$work/prog/ktvr" 2>/dev/null & pid=$!
  wait $waiter
  start+=("$(ms_between "$t0" "$(cat "$work/t")")")

  # "Lock" pressed during the countdown: to the grab, and to the lock mapped.
  main=$(xdotool search --onlyvisible --name '^KTVR - Main$' | head -1)
  xdotool windowfocus --sync "$main" key ctrl+l
  eval "$(xdotool getwindowgeometry --shell "$main")"
  "$probe" waitmap "KTVR - Lock" >"$work/m" & mapper=$!
  sleep 0.3
  "$probe" clickgrab $((X + 264)) $((Y + HEIGHT - 288 + 272)) >"$work/g"
  wait $mapper
  t0=$(head -1 "$work/g")
  lock+=("$(ms_between "$t0" "$(tail -1 "$work/g")")")
  covered+=("$(ms_between "$t0" "$(cat "$work/m")")")
  stop $pid

  # Locked start: exec to grab.
  fresh
  setting Xchk1 True
  "$probe" waitgrab >"$work/g" & grabber=$!
  sleep 0.2
  t0=$(date +%s%N)
  "$work/prog/ktvr" 2>/dev/null & pid=$!
  wait $grabber
  locked_start+=("$(ms_between "$t0" "$(cat "$work/g")")")
  stop $pid

  # The same for i3lock, kept in the foreground.
  if command -v i3lock >/dev/null; then
    "$probe" waitgrab >"$work/g" & grabber=$!
    sleep 0.2
    t0=$(date +%s%N)
    i3lock -n 2>/dev/null & pid=$!
    wait $grabber
    i3lock_start+=("$(ms_between "$t0" "$(cat "$work/g")")")
    kill -9 $pid 2>/dev/null; wait $pid 2>/dev/null
  fi
done

# The keeper: the program killed while locked, to the keeper's grab. The
# keeper writes the wall-clock time its grab held.
kill_gap=() seen_gap=() rss_program=() rss_keeper=() rss_both=()
for _ in $(seq "$runs"); do
  fresh
  setting Xchk1 True
  "$work/prog/ktvr" 2>"$work/log" & pid=$!
  "$probe" waitmap "KTVR - Lock" >/dev/null
  sleep 1
  keeper=$(pgrep -f "^$work/prog/ktvr-keeper " | head -1)
  rss_program+=("$(awk '/VmRSS/ {printf "%.1f", $2 / 1024}' /proc/$pid/status)")
  rss_keeper+=("$(awk '/VmRSS/ {printf "%.1f", $2 / 1024}' /proc/$keeper/status)")
  rss_both+=("$(awk -v a="${rss_program[-1]}" -v b="${rss_keeper[-1]}" 'BEGIN {printf "%.1f", a + b}')")
  t0=$(date +%s%N)
  kill -9 $pid
  for _ in $(seq 100); do grep -q "grabs held at" "$work/log" && break; sleep 0.05; done
  line=$(grep "grabs held at" "$work/log")
  held=$(sed 's/.*held at \([0-9]*\) ns.*/\1/' <<<"$line")
  kill_gap+=("$(ms_between "$t0" "$held")")
  seen_gap+=("$(sed 's/.*(\([0-9]*\) us after).*/\1/' <<<"$line" | awk '{printf "%.2f", $1 / 1000}')")
  wait $pid 2>/dev/null
  # The keeper has started the program again: stop both.
  stop "$(pgrep -fx "$work/prog/ktvr --locked" | head -1)"
  sleep 0.5
done

# A client raising its window every 50 ms over a lock: how often it is the
# topmost window shown, for the program and for i3lock.
fresh
setting Xchk1 True
"$work/prog/ktvr" 2>/dev/null & pid=$!
"$probe" waitmap "KTVR - Lock" >/dev/null
sleep 1
ontop_ours=$("$probe" raiser 10)
stop $pid
ontop_i3lock= rss_i3lock=
if command -v i3lock >/dev/null; then
  i3lock -n 2>/dev/null & pid=$!
  sleep 1
  rss_i3lock=$(awk '/VmRSS/ {printf "%.1f", $2 / 1024}' /proc/$pid/status)
  ontop_i3lock=$("$probe" raiser 10)
  kill -9 $pid 2>/dev/null; wait $pid 2>/dev/null
fi
percent() { sed 's/ontop=\([0-9]*\) samples=\([0-9]*\)/\1 \2/' <<<"$1" | awk '{printf "%.2f", $2 ? 100 * $1 / $2 : 0}'; }

# An idle lock: 20 s of CPU and wakeups, then the peak memory.
cpu=() xcpu=() cs=() peak=()
for _ in $(seq 3); do
  fresh
  setting Xchk1 True
  "$work/prog/ktvr" 2>/dev/null & pid=$!
  "$probe" waitmap "KTVR - Lock" >/dev/null
  sleep 2
  a=$(ticks $pid) xa=$(ticks $xvfb) ca=$(switches $pid)
  sleep 20
  b=$(ticks $pid) xb=$(ticks $xvfb) cb=$(switches $pid)
  cpu+=("$(( (b - a) * 1000 / hz ))")
  xcpu+=("$(( (xb - xa) * 1000 / hz ))")
  cs+=("$(awk -v n=$((cb - ca)) 'BEGIN {printf "%.1f", n / 20}')")
  # One password check while locked, then the peak.
  xdotool key Return; sleep 1.2; xdotool type wrongpass; sleep 1.2
  peak+=("$(awk '/VmHWM/ {printf "%.1f", $2 / 1024}' /proc/$pid/status)")
  stop $pid
done

# The application object's cost per event: a million events sent to an
# object that does nothing, and the signal-mask calls of 100000 under strace.
notify_ns= notify_allocs= notify_masks=
if [[ -x $build/bench/notify_bench ]]; then
  notify=$(QT_QPA_PLATFORM=offscreen "$build/bench/notify_bench" 1000000 2>/dev/null)
  notify_ns=$(sed -n 's/.* ns_per_event=\([0-9.]*\).*/\1/p' <<<"$notify")
  notify_allocs=$(sed -n 's/.*allocations_per_event=\([0-9.]*\).*/\1/p' <<<"$notify")
  if command -v strace >/dev/null; then
    QT_QPA_PLATFORM=offscreen strace -f -c -e trace=rt_sigprocmask -o "$work/strace" \
      "$build/bench/notify_bench" 100000 >/dev/null 2>&1
    notify_masks=$(awk '$NF == "rt_sigprocmask" {n = $4} END {printf "%.3f", n / 100000}' "$work/strace")
  fi
fi

printf '%-52s %8s\n' "measure (median)" "value"
printf '%-52s %8s ms\n' "start to main window shown" "$(printf '%s\n' "${start[@]}" | median)"
printf '%-52s %8s ms\n' "\"Lock\" to keyboard and pointer grab (second client)" "$(printf '%s\n' "${lock[@]}" | median)"
printf '%-52s %8s ms\n' "\"Lock\" to lock window mapped over the screen" "$(printf '%s\n' "${covered[@]}" | median)"
printf '%-52s %8s ms\n' "locked start: exec to grab" "$(printf '%s\n' "${locked_start[@]}" | median)"
if [[ ${#i3lock_start[@]} -gt 0 ]]; then
  ours=$(printf '%s\n' "${locked_start[@]}" | median)
  theirs=$(printf '%s\n' "${i3lock_start[@]}" | median)
  printf '%-52s %8s ms\n' "i3lock -n: exec to grab (same run)" "$theirs"
  printf '%-52s %8s\n' "locked start exec to grab, ratio to i3lock" "$(awk -v a="$ours" -v b="$theirs" 'BEGIN {printf "%.2f", a / b}')"
fi
printf '%-52s %8s ms\n' "program killed while locked: kill to keeper's grab" "$(printf '%s\n' "${kill_gap[@]}" | median)"
printf '%-52s %8s ms\n' "  of which: program's end seen to keeper's grab" "$(printf '%s\n' "${seen_gap[@]}" | median)"
printf '%-52s %8s %%\n' "window raised every 50 ms seen on top of the lock" "$(percent "$ontop_ours")"
[[ -n $ontop_i3lock ]] && printf '%-52s %8s %%\n' "  the same over i3lock -n" "$(percent "$ontop_i3lock")"
printf '%-52s %8s MiB\n' "program resident memory while locked" "$(printf '%s\n' "${rss_program[@]}" | median)"
printf '%-52s %8s MiB\n' "keeper resident memory while locked" "$(printf '%s\n' "${rss_keeper[@]}" | median)"
printf '%-52s %8s MiB\n' "program and keeper together while locked" "$(printf '%s\n' "${rss_both[@]}" | median)"
[[ -n $rss_i3lock ]] && printf '%-52s %8s MiB\n' "  i3lock -n resident memory (same run)" "$rss_i3lock"
printf '%-52s %8s ms\n' "program CPU per 20 s, locked and idle" "$(printf '%s\n' "${cpu[@]}" | median)"
printf '%-52s %8s ms\n' "X server CPU per 20 s, locked and idle" "$(printf '%s\n' "${xcpu[@]}" | median)"
printf '%-52s %8s /s\n' "program context switches (wakeups), locked and idle" "$(printf '%s\n' "${cs[@]}" | median)"
printf '%-52s %8s MiB\n' "program peak memory while locked (after a check)" "$(printf '%s\n' "${peak[@]}" | median)"
if [[ -n $notify_ns ]]; then
  printf '%-52s %8s ns\n' "one event through the application object" "$notify_ns"
  printf '%-52s %8s\n' "  heap allocations per event" "$notify_allocs"
  [[ -n $notify_masks ]] && printf '%-52s %8s\n' "  signal-mask system calls per event" "$notify_masks"
fi

# Wayland: Debian's swaylock on the test compositor (sway 1.8.1 headless, built
# once by scripts/build-test-compositor.sh): exec to the compositor's `locked`
# event as the client reads it (libwayland's WAYLAND_DEBUG log stamps each
# event with the wall clock's microseconds modulo 2^32, as milliseconds), to
# every output covered by the lock's colour (screenshots), and the resident
# memory while locked, of swaylock and of its password child together.
wayland_figures() (
  source "$build/../tests/wayland/lib.sh" "$work/wayland-shots" >/dev/null
  start_compositor
  [[ -n $lock_password ]] ||
    echo "  (not root: no password known, so the compositor is started again between runs)"
  local to_locked=() to_covered=() rss=() rss_all=() t0 stamp line
  for _ in $(seq "$runs"); do
    : >"$work/lock-client.log"
    t0=$(date +%s%6N)
    start_lock_client env WAYLAND_DEBUG=client swaylock --no-unlock-indicator --color 008080
    wait_for 10 grep -q 'ext_session_lock_v1@[0-9]*\.locked()' "$work/lock-client.log" || { echo "  swaylock did not lock"; exit 1; }
    line=$(grep -m1 'ext_session_lock_v1@[0-9]*\.locked()' "$work/lock-client.log")
    stamp=$(sed 's/^\[ *\([0-9]*\)\.\([0-9]*\)\].*/\1\2/' <<<"$line")
    # Both in microseconds modulo 2^32.
    to_locked+=("$(awk -v s="$stamp" -v t="$t0" 'BEGIN {m = 4294967296; d = (s - t % m + m) % m; printf "%.1f", d / 1000}')")
    wait_for 10 every_output_shows '#008080' || { echo "  swaylock did not cover every output"; exit 1; }
    to_covered+=("$(ms_between "${t0}000" "$(date +%s%N)")")
    sleep 1
    rss+=("$(awk '/VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$lock_pid/status")")
    rss_all+=("$(for p in $lock_pid $(pgrep -P "$lock_pid"); do cat "/proc/$p/status"; done |
      awk '/VmRSS/ {n += $2} END {printf "%.1f", n / 1024}')")
    if [[ -n $lock_password ]]; then
      type_line "$lock_password"
      wait_for 15 not_running "$lock_pid" || { echo "  swaylock did not unlock"; exit 1; }
    else
      kill -9 "$lock_pid"
      kill "$sway_pid"
      wait "$sway_pid" 2>/dev/null
      rm -f "$XDG_RUNTIME_DIR"/wayland-* "$XDG_RUNTIME_DIR"/sway-ipc.*
      start_compositor
    fi
  done
  printf '%-52s %8s ms\n' "swaylock: exec to the \`locked\` event" "$(printf '%s\n' "${to_locked[@]}" | median)"
  printf '%-52s %8s ms\n' "swaylock: exec to every output its colour (grim poll)" "$(printf '%s\n' "${to_covered[@]}" | median)"
  printf '%-52s %8s MiB\n' "swaylock resident memory while locked" "$(printf '%s\n' "${rss[@]}" | median)"
  printf '%-52s %8s MiB\n' "  with its password child" "$(printf '%s\n' "${rss_all[@]}" | median)"

  # KTVR on the same compositor, started anew for each run (a session nobody
  # has locked): ktvr --lock, exec to its keeper's `locked` event (the keeper
  # locks at once with its own screen while the program loads), to every
  # output showing the program's lock screen (its grey bands), and the
  # resident memory of program and keeper while locked, and of the keeper.
  [[ -x $dist/ktvr-keeper-wayland ]] || { echo "  (no ktvr-keeper-wayland: no KTVR figures)"; return; }
  local k_locked=() k_shown=() k_rss=() k_keeper=() program keeper
  fresh
  for _ in $(seq "$runs"); do
    kill -9 $(pgrep -f "^$work/prog/ktvr") 2>/dev/null
    kill "$sway_pid"
    wait "$sway_pid" 2>/dev/null
    rm -f "$XDG_RUNTIME_DIR"/wayland-* "$XDG_RUNTIME_DIR"/sway-ipc.*
    start_compositor
    : >"$work/ktvr.log"
    t0=$(date +%s%6N)
    env -i HOME="$HOME" PATH=/usr/bin:/bin LANG=C.UTF-8 XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" \
      WAYLAND_DISPLAY="$WAYLAND_DISPLAY" WAYLAND_DEBUG=client DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent \
      DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent "$work/prog/ktvr" --lock >>"$work/ktvr.log" 2>&1 &
    wait_for 20 grep -q 'ext_session_lock_v1@[0-9]*\.locked()' "$work/ktvr.log" || { echo "  KTVR did not lock"; return; }
    line=$(grep -m1 'ext_session_lock_v1@[0-9]*\.locked()' "$work/ktvr.log")
    stamp=$(sed 's/^\[ *\([0-9]*\)\.\([0-9]*\)\].*/\1\2/' <<<"$line")
    k_locked+=("$(awk -v s="$stamp" -v t="$t0" 'BEGIN {m = 4294967296; d = (s - t % m + m) % m; printf "%.1f", d / 1000}')")
    lock_screen_everywhere() {
      local output
      for output in $(outputs); do
        shot bench-"$output" "$output" && convert "$shots/bench-$output.png" -alpha off -format %c histogram:info:- |
          grep -qi '#e0e0e0' || return 1
      done
    }
    wait_for 20 lock_screen_everywhere || { echo "  KTVR's lock screen did not come on every output"; return; }
    k_shown+=("$(ms_between "${t0}000" "$(date +%s%N)")")
    sleep 1
    program=$(pgrep -f -n "^$work/prog/ktvr --lock") keeper=$(pgrep -f -n "^$work/prog/ktvr-keeper-wayland")
    k_rss+=("$(cat "/proc/$program/status" "/proc/$keeper/status" | awk '/VmRSS/ {n += $2} END {printf "%.1f", n / 1024}')")
    k_keeper+=("$(awk '/VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$keeper/status")")
  done
  kill -9 $(pgrep -f "^$work/prog/ktvr") 2>/dev/null
  printf '%-52s %8s ms\n' "KTVR: ktvr --lock, exec to the \`locked\` event" "$(printf '%s\n' "${k_locked[@]}" | median)"
  printf '%-52s %8s ms\n' "KTVR: exec to its lock screen on every output (grim poll)" "$(printf '%s\n' "${k_shown[@]}" | median)"
  printf '%-52s %8s MiB\n' "KTVR resident memory while locked (program + keeper)" "$(printf '%s\n' "${k_rss[@]}" | median)"
  printf '%-52s %8s MiB\n' "  the keeper alone" "$(printf '%s\n' "${k_keeper[@]}" | median)"
)
echo
echo "Wayland (sway 1.8.1 headless, ext-session-lock-v1)"
wayland_figures || echo "  (no Wayland figures: see above; bash scripts/install-deps.sh --test)"
