#!/usr/bin/env bash
# Benchmarks of the built program under a private Xvfb. Prints medians of
# several runs: start to main window, "Lock" to the grab a second client sees
# and to the lock window mapped, a locked start's exec to grab, CPU time and
# context switches of the program and of the X server over 20 s of an idle
# lock, and the program's peak memory while locked.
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

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
export DISPLAY=:$(cat "$work/display")

median() { sort -n | awk '{a[NR]=$1} END {if (NR) print (NR % 2 ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2)}'; }
ms_between() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.1f\n", (b - a) / 1e6}'; }
fresh() { rm -rf "$work/prog"; cp -r "$dist" "$work/prog"; }
setting() { sed -i "/^\[KTVR\]/a $1=$2" "$work/prog/ktvr.ini"; }
stop() { kill "$1" 2>/dev/null; wait "$1" 2>/dev/null; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }  # utime + stime, clock ticks
switches() { cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ {n += $2} END {print n}'; }
hz=$(getconf CLK_TCK)

start=() lock=() covered=() locked_start=()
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
done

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

printf '%-52s %8s\n' "measure (median)" "value"
printf '%-52s %8s ms\n' "start to main window shown" "$(printf '%s\n' "${start[@]}" | median)"
printf '%-52s %8s ms\n' "\"Lock\" to keyboard and pointer grab (second client)" "$(printf '%s\n' "${lock[@]}" | median)"
printf '%-52s %8s ms\n' "\"Lock\" to lock window mapped over the screen" "$(printf '%s\n' "${covered[@]}" | median)"
printf '%-52s %8s ms\n' "locked start: exec to grab" "$(printf '%s\n' "${locked_start[@]}" | median)"
printf '%-52s %8s ms\n' "program CPU per 20 s, locked and idle" "$(printf '%s\n' "${cpu[@]}" | median)"
printf '%-52s %8s ms\n' "X server CPU per 20 s, locked and idle" "$(printf '%s\n' "${xcpu[@]}" | median)"
printf '%-52s %8s /s\n' "program context switches (wakeups), locked and idle" "$(printf '%s\n' "${cs[@]}" | median)"
printf '%-52s %8s MiB\n' "program peak memory while locked (after a check)" "$(printf '%s\n' "${peak[@]}" | median)"
