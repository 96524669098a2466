#!/usr/bin/env bash
# Report names the reports window refuses, on the built program: one that
# would replace a file of the program's own, one taken by a symbolic link
# (leading to a file or to nothing), and one longer than the file system
# allows. Each is told in a box, writes nothing and opens nothing; a plain
# name after them is written and opened.
# Usage: reports_e2e.sh DIST_DIR X_PROBE SCREENSHOT_DIR
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

# Documents open through xdg-open: a stand-in notes what it was asked to open.
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "$1" >>"%s/opened"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH=$work/bin:$PATH
touch "$work/opened"
opened() { grep -qxF "$1" "$work/opened"; }

fresh_program reports
echo "outside the folder" >"$work/outside.txt"
ln -s "$work/outside.txt" "$prog/linked.txt"
ln -s "$work/made-through-link.txt" "$prog/dangling.txt"
start_program
check "main window shown at start" wait_for 10 visible "KTVR - Main"
xdotool windowfocus --sync "$(window_of "KTVR - Main")" key ctrl+r
check "Ctrl+R opens the reports window" wait_for 5 visible "KTVR - Reports"
reports=$(window_of "KTVR - Reports")
xdotool mousemove --window "$reports" 40 116 click 1  # "Program Errors"

# Types NAME into the name box and presses "Generate Report".
generate() {
  xdotool mousemove --window "$reports" 150 81 click 1 key ctrl+a BackSpace
  xdotool type --delay 5 "$1"
  xdotool mousemove --window "$reports" 155 189 click 1
}
# Generating NAME shows a box; Enter closes it.
refused() {
  generate "$1"
  wait_for 5 visible "KTVR Alert" || return 1
  shot "report_refused_$2"
  local box
  box=$(window_of "KTVR Alert")
  xdotool mousemove --window "$box" 10 10 key Return
  wait_for 5 gone "KTVR Alert"
}

check "the name \"help\" is refused" refused help own_file
check "help.txt is the program's own still" cmp -s "$prog/help.txt" "$dist/help.txt"

check "a name taken by a link is refused" refused linked link
check "the file the link leads to is unchanged" [ "$(cat "$work/outside.txt")" = "outside the folder" ]
check "the link is still a link" test -L "$prog/linked.txt"
check "a name taken by a link to nothing is refused" refused dangling dangling_link
check "nothing is made where that link leads" test ! -e "$work/made-through-link.txt"

long=$(printf 'n%.0s' $(seq 300))
check "a name too long for the file system is refused" refused "$long" too_long

# A plain name is written and opened, and is the only thing opened: the
# refused names, handled before it, opened nothing.
generate weekly
check "a plain name is written and opened" wait_for 5 opened "$prog/weekly.txt"
check "it holds the report" grep -qF $'No Recorded Errors\r' "$prog/weekly.txt"
check "nothing else was opened" [ "$(cat "$work/opened")" = "$prog/weekly.txt" ]
# The program folder holds what the built program brings, the two links and
# the one report: nothing else.
check "no file of the refused names was made" \
  test -z "$(cd "$prog" && ls -A | grep -vxF -f <(ls -A "$dist"; printf '%s\n' linked.txt dangling.txt weekly.txt))"

stop_program
echo "passed=$passed failed=$failed"
[[ $failed == 0 ]]
