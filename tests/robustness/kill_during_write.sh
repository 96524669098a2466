#!/usr/bin/env bash
# Kills a process with SIGKILL at random moments while it writes the settings
# file, again and again, and checks after every kill that the file is whole
# (the old or the new content, never a mix) and that the next start leaves no
# temporary copy of it behind.
# Usage: kill_during_write.sh SETTINGS_WRITER [TRIALS]
set -u
writer=$1 trials=${2:-1000}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
torn=0 stale_seen=0 stale_left=0 writes=0
for ((t = 1; t <= trials; t++)); do
  "$writer" write "$folder" &
  pid=$!
  # Between 5 and 100 ms after the start: most kills fall during writes.
  sleep "0.$(printf '%03d' $((RANDOM % 96 + 5)))"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  if ! "$writer" check "$folder" >"$folder.why" 2>&1; then
    torn=$((torn + 1))
    echo "trial $t: $(cat "$folder.why")"
  fi
  # Xtimes counts the writes of this run (the file starts afresh each time).
  done_now=$(sed -n 's/^Xtimes=//p' "$folder/ktvr.ini" 2>/dev/null)
  writes=$((writes + ${done_now:-0}))
  rm -f "$folder/ktvr.ini"
  stale=$(find "$folder" -name 'ktvr.ini.*' | wc -l)
  stale_seen=$((stale_seen + stale))
  "$writer" start "$folder" || stale_left=$((stale_left + 1))
done
rm -f "$folder.why"
echo "$trials kills ($writes settings writes before them in all): $torn files torn, $stale_seen temporary copies left by the kills, $stale_left left after the next start"
[[ $torn -eq 0 && $stale_left -eq 0 ]]
