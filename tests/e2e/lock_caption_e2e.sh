#!/usr/bin/env bash
# What the lock screen says is on the screen too: after an entry that timed
# out with nothing typed, and after a wrong password, "The password you have
# entered is incorrect." shows on its line below the seconds for a few
# seconds, then goes; the right password typed at full speed right after
# Enter all reaches the box, and "Password Accepted." shows at the next tick.
# Usage: lock_caption_e2e.sh DIST_DIR X_PROBE SCREENSHOT_DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

password=marigold  # the password of the program's folder as shipped
seconds=3

fresh_program caption
set_setting Xtimepass $seconds
start_program
check "main window shown at start" wait_for 10 visible "KTVR - Main"

# The caption's line on the 1024x768 screen: its place in the layout
# (809x609, centred), 665x43 pixels from (72,384) of it.
line="$(((1024 - 809) / 2 + 72)) $(((768 - 609) / 2 + 384)) 665 43"
navy=000080
# The width of the navy text on the line, 0 when none is there.
text_width() {
  local box
  box=$("$probe" colour $navy $line | sed -n 's/.* box=//p')
  [[ $box == none || -z $box ]] && { echo 0; return; }
  IFS=, read -r x0 _ x1 _ <<<"$box"
  echo $((x1 - x0 + 1))
}
# "The password you have entered is incorrect." runs about twice as wide as
# "Password Accepted."; either is far wider than a stray pixel.
shows_incorrect() { (($(text_width) > 300)); }
shows_accepted() { local w; w=$(text_width); ((w > 80 && w <= 300)); }
line_empty() { (($(text_width) == 0)); }

# A caption is seen, stays a few seconds, then goes (5 s in all).
caption_comes_and_goes() {  # caption_comes_and_goes CHECK SHOT
  wait_for $((seconds + 4)) "$1" || { echo "  line: $("$probe" colour $navy $line)"; shot "$2_missing"; return 1; }
  shot "$2"
  sleep 3
  "$1" || { echo "  gone within 3 s"; return 1; }
  wait_for 4 line_empty || { echo "  still there 7 s on"; return 1; }
}

lock_by_keys
check "the lock is taken" wait_for 10 lock_up
check "nothing on the caption's line before anything is said" line_empty
shot caption_none

# Enter and nothing typed: the entry times out.
xdotool key Return
check "a time-out shows the incorrect password's text, for a few seconds" \
  caption_comes_and_goes shows_incorrect caption_timeout

# A wrong password.
xdotool key Return
xdotool type --delay 15 wrongpass
check "a wrong password shows the incorrect password's text, for a few seconds" \
  caption_comes_and_goes shows_incorrect caption_wrong
check "the lock holds" lock_up

# Enter and the password at full speed, before the box could have the
# keyboard at the entry's first tick: accepted at that tick, within the
# entry's seconds, with no second try.
xdotool key Return type --delay 0 "$password"
check "every key typed right after Enter landed: accepted at the next tick" wait_for 5 visible "KTVR Alert"
check "\"Password Accepted.\" shows on the line as well" wait_for 2 shows_accepted
shot caption_accepted
xdotool key Return
check "the box closes" wait_for 3 gone "KTVR Alert"
click_activate
check "unlocked" wait_for 5 gone "KTVR - Lock"
check "grabs free after the unlock" grabs_are free
stop_program

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
