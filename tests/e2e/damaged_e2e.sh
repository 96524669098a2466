#!/usr/bin/env bash
# End to end: the built program started straight into its lock screen with
# settings files a careless editor, a full disk or a broken copy may leave.
# Each either locks and then opens to exactly the stored password (never to
# Enter alone), or refuses to lock with a box that says so; none hangs.
# Usage: damaged_e2e.sh DIST_DIR X_PROBE SCREENSHOT_DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

# The shipped file, with an entry of three seconds.
shipped=$(tr -d '\r' <"$dist/ktvr.ini" | sed 's/^Xtimepass=.*/Xtimepass=3/')
hash=$(sed -n 's/^Xcryptpass=//p' "$dist/ktvr.ini" | tr -d '\r')

# Each case writes the settings file at $1 from the shipped one.
case_random() { head -c 4096 /dev/urandom >"$1"; }
case_nul_bytes() { head -c 4096 /dev/zero >"$1"; }
case_cr_only() { printf '%s\n' "$shipped" | tr '\n' '\r' >"$1"; }
case_utf16_without_mark() { printf '%s\n' "$shipped" | iconv -f UTF-8 -t UTF-16LE >"$1"; }
case_nul_in_key_name() { printf '[KTVR]\nXtimepass=3\nXcrypt\0pass=%s\n' "$hash" >"$1"; }
case_password_in_second_section() { printf '[KTVR]\n[ktvr]\nXtimepass=3\nXcryptpass=%s\n' "$hash" >"$1"; }
case_empty_key_above() { printf '[KTVR]\nXtimepass=3\nXCRYPTPASS=\nXcryptpass=%s\n' "$hash" >"$1"; }
case_deleted() { rm -f "$1"; }
case_larger_than_1_mib() { { printf '%s\n;' "$shipped"; head -c $((2 << 20)) /dev/zero | tr '\0' x; } >"$1"; }
case_hash_of_a_minute() { printf '[KTVR]\nXtimepass=3\nXcryptpass=%s\n' "${hash/m=3072,t=24,/m=262144,t=64,}" >"$1"; }
case_shipped() { printf '%s\n' "$shipped" >"$1"; }

# Locks, takes no Enter alone, and opens to the password.
locks_with_the_password_only() {
  local name=$1
  if ! check "$name: the lock screen comes up" wait_for 15 lock_up; then
    program_log
    return
  fi
  xdotool key Return
  sleep 4.5  # the entry's three seconds run out with the box empty
  check "$name: Enter alone does not open it" lock_up
  check "$name: no acceptance was shown" gone "KTVR Alert"
  shot "damaged_${name}_locked"
  unlock_with marigold "damaged_${name}_accepted" || return
  check "$name: the password opens it" wait_for 5 gone "KTVR - Lock"
  check "$name: keyboard and pointer are free after the unlock" wait_for 5 grabs_are free
}
# Refuses with a box over a desktop that was never taken.
refuses_to_lock() {
  local name=$1
  if ! check "$name: a box says the system was not locked" wait_for 15 visible "KTVR Alert"; then
    program_log
    return
  fi
  shot "damaged_${name}_refused"
  check "$name: no lock screen" gone "KTVR - Lock"
  check "$name: keyboard and pointer are free under the box" wait_for 5 grabs_are free
  xdotool key Return
  check "$name: the box goes on Enter" wait_for 5 gone "KTVR Alert"
}

while read -r name expected; do
  fresh_program "$name"
  "case_$name" "$prog/ktvr.ini"
  "$prog/ktvr" --locked >>"$work/ktvr.log" 2>&1 &
  ktvr=$!
  pids+=($ktvr)
  if [[ $expected == locks ]]; then locks_with_the_password_only "$name"; else refuses_to_lock "$name"; fi
  check "$name: the program is still running" running "$ktvr"
  stop_program
done <<'CASES'
shipped locks
cr_only locks
random refuses
nul_bytes refuses
utf16_without_mark refuses
nul_in_key_name refuses
password_in_second_section refuses
empty_key_above refuses
deleted refuses
larger_than_1_mib refuses
hash_of_a_minute refuses
CASES

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
