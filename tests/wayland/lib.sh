# Shared by the Wayland end-to-end tests: sway 1.8.1 (which keeps a session
# locked through ext-session-lock-v1) headless, on the software renderer,
# with no GPU, no seat and no input devices, in a private runtime folder;
# screenshots, typed keys, a compositor binding, a client that logs the keys
# it gets, and checks of whether the session is locked.
# Source it with SHOTS_DIR as the script's first argument; then call
# start_compositor.
#
# Run as root, the lock clients that check a password (swaylock, through
# PAM) run as a user made for the test, whose password is $lock_password;
# everything else runs as root. Run as anyone else, every client runs as
# that user and $lock_password is empty (nobody knows it).
set -u
here_wl=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
shots=$1
mkdir -p "$shots"
work=$(mktemp -d)
# The compositor's build cache follows the caller's home, not the test's.
export KTVR_TEST_COMPOSITOR_CACHE=${KTVR_TEST_COMPOSITOR_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ktvr-test-compositor}
chmod 755 "$work"
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
pids=()

passed=0 failed=0
check() { # check NAME COMMAND...
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok - $name"
  else
    failed=$((failed + 1))
    echo "not ok - $name"
    return 1
  fi
}
# Polls COMMAND until it succeeds or SECONDS pass.
wait_for() {
  local seconds=$1
  shift
  local end=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS >= end)) && return 1
    sleep 0.05
  done
}
running() { kill -0 "$1" 2>/dev/null; }
not_running() { ! kill -0 "$1" 2>/dev/null; }
# A failed run shows the last words of the program, its keeper and the
# compositor, which go with the run's folder.
finish() {
  local log
  if ((failed)); then
    for log in "$work/ktvr.log" "$work/lock-client.log" "$work/sway.log"; do
      [[ -s $log ]] || continue
      echo "# the last of ${log##*/}:"
      tail -n 40 "$log" | sed 's/^/#   /'
    done
  fi
  echo "# $passed passed, $failed failed"
  ((failed == 0))
  exit
}

# --- The user whose password unlocks ------------------------------------------
source "$here_wl/../support/test_user.sh"
lock_user=$(id -un) lock_password=
as_lock_user=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
  wait 2>/dev/null
  # The run's own user: whatever it still runs (swaylock's password child)
  # is this run's.
  remove_test_user
  rm -rf "$work"
}
trap cleanup EXIT
if [[ $(id -u) -eq 0 ]]; then
  # One user a run: runs side by side must not reset each other's password
  # or end each other's clients.
  make_test_user "ktvr-wl-$$" "$work/home" --own
  lock_user=$test_user
  lock_password=$(head -c 24 /dev/urandom | base64 | tr -dc 'a-zA-Z' | head -c 10)
  echo "$lock_user:$lock_password" | chpasswd || exit 1
  as_lock_user=("${as_test_user[@]}")
fi
mkdir -p "$work/home"
export HOME=$work/home
export XDG_RUNTIME_DIR=$work/run
# The runtime folder belongs to the lock user, so that it reaches the socket.
install -d -m 700 -o "$lock_user" "$XDG_RUNTIME_DIR"
((${#as_lock_user[@]})) && chown "$lock_user" "$work/home"

# --- The compositor ------------------------------------------------------------
# Two outputs at the start: HEADLESS-1, 1024x768, and HEADLESS-2 at scale 2
# (1280x960 pixels, 640x480 of layout) to its right. Outputs made later are
# 640x480. The desktop's background is sway's own grey, #3f3f3f; sway covers
# a locked output black until its lock surface comes, and red when the lock
# client has died without unlocking.
desktop_colour='#3f3f3f'
binding_file=$work/binding-fired
write_compositor_config() {
  cat >"$work/sway.conf" <<EOF
output * mode 640x480
output HEADLESS-1 mode 1024x768 position 0 0
output HEADLESS-2 mode 1280x960 scale 2 position 1024 0
default_border none
focus_follows_mouse no
bindsym Ctrl+Alt+F12 exec touch $binding_file
EOF
}

# Builds the compositor when its cache is empty (exit 77, a skip, when the
# packages to build it are missing), starts it and waits until it offers the
# session-lock protocol. Sets sway_pid, WAYLAND_DISPLAY and SWAYSOCK.
start_compositor() {
  local prefix status=0
  prefix=$(bash "$here_wl/../../scripts/build-test-compositor.sh") || status=$?
  if ((status == 77)); then
    echo "# SKIP: the test compositor cannot be built here (bash scripts/install-deps.sh --test)"
    exit 77
  fi
  ((status == 0)) || { echo "not ok - the test compositor did not build"; exit 1; }
  local tool
  for tool in grim wtype foot wayland-info swaylock jq convert; do
    command -v "$tool" >/dev/null ||
      { echo "not ok - no $tool here (bash scripts/install-deps.sh --test)"; exit 1; }
  done
  sway_bin=$prefix/bin/sway swaymsg_bin=$prefix/bin/swaymsg sway_lib=$prefix/lib
  write_compositor_config
  local debug=()
  [[ -n ${KTVR_WAYLAND_DEBUG:-} ]] && debug=(-d)
  env WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS=2 \
    LD_LIBRARY_PATH="$sway_lib" "$sway_bin" -c "$work/sway.conf" "${debug[@]}" >"$work/sway.log" 2>&1 &
  sway_pid=$!
  pids+=($sway_pid)
  local end=$((SECONDS + 20)) socket
  until socket=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -type s -name 'wayland-*' | head -1) && [[ -n $socket ]]; do
    if not_running "$sway_pid" || ((SECONDS >= end)); then
      echo "not ok - sway did not start:"
      tail -n 20 "$work/sway.log" | sed 's/^/  /'
      exit 1
    fi
    sleep 0.05
  done
  export WAYLAND_DISPLAY=${socket##*/}
  # The lock user connects too; sway made the socket as root.
  ((${#as_lock_user[@]})) && chown "$lock_user" "$socket"
  wait_for 20 offers_session_lock ||
    { echo "not ok - sway offers no ext_session_lock_manager_v1"; exit 1; }
  SWAYSOCK=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -type s -name 'sway-ipc.*' | head -1)
  export SWAYSOCK
  wait_for 10 eval '[[ $(outputs | wc -l) -eq 2 ]]' || { echo "not ok - sway made no two outputs"; exit 1; }
}
# Debian's own sway (1.7: no session lock protocol), headless with one
# output, for a lock client's refusal; false when it is not installed. Sets
# sway_pid and WAYLAND_DISPLAY; stop_compositor ends it.
start_system_compositor() {
  [[ -x /usr/bin/sway ]] || return 1
  write_compositor_config
  # This one refuses to run as root: it runs as the lock user.
  chmod 644 "$work/sway.conf"
  "${as_lock_user[@]}" env HOME="$HOME" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" WLR_BACKENDS=headless WLR_RENDERER=pixman \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS=1 /usr/bin/sway -c "$work/sway.conf" >"$work/system-sway.log" 2>&1 &
  sway_pid=$!
  pids+=($sway_pid)
  local socket
  wait_for 20 eval 'socket=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -type s -name "wayland-*" | head -1) && [[ -n $socket ]]' ||
    { echo "not ok - Debian's sway did not start"; tail -n 20 "$work/system-sway.log" | sed 's/^/  /'; exit 1; }
  export WAYLAND_DISPLAY=${socket##*/}
  return 0
}
# Ends the compositor started last and clears its sockets for the next.
stop_compositor() {
  kill "$sway_pid" 2>/dev/null
  wait "$sway_pid" 2>/dev/null
  rm -f "$XDG_RUNTIME_DIR"/wayland-* "$XDG_RUNTIME_DIR"/sway-ipc.*
  unset WAYLAND_DISPLAY SWAYSOCK
}
offers_session_lock() { wayland-info 2>/dev/null | grep -q ext_session_lock_manager_v1; }
swaymsg() { LD_LIBRARY_PATH="$sway_lib" "$swaymsg_bin" "$@"; }
# The active outputs' names, one a line.
outputs() { swaymsg -r -t get_outputs | jq -r '.[] | select(.active) | .name'; }
# Adds an output; prints its name once sway has it.
create_output() {
  local before after name
  before=$(outputs)
  swaymsg create_output >/dev/null || return 1
  wait_for 10 eval '[[ $(outputs | wc -l) -gt $(wc -l <<<"$before") ]]' || return 1
  after=$(outputs)
  name=$(comm -13 <(sort <<<"$before") <(sort <<<"$after"))
  echo "$name"
}

# --- Looking ------------------------------------------------------------------
# shot NAME [OUTPUT]: a screenshot, of one output or of the whole layout, in
# $shots/NAME.png.
shot() {
  local output=()
  [[ -n ${2:-} ]] && output=(-o "$2")
  grim "${output[@]}" "$shots/$1.png" 2>>"$work/grim.log"
}
# The colours of a picture, #rrggbb one a line, at most five.
colours() {
  convert "$1" -alpha off -unique-colors -depth 8 txt:- 2>/dev/null |
    sed -n 's/.*\(#[0-9A-Fa-f]\{6\}\).*/\1/p' | tr 'A-F' 'a-f' | head -5
}
# output_shows OUTPUT COLOUR [NAME]: every pixel of OUTPUT is COLOUR
# (#rrggbb); the picture stays as NAME (or OUTPUT-COLOUR).
output_shows() {
  local name=${3:-$1-${2#\#}}
  shot "$name" "$1" && [[ $(colours "$shots/$name.png") == "${2,,}" ]]
}
# every_output_shows COLOUR: each active output, every pixel.
every_output_shows() {
  local output
  for output in $(outputs); do
    output_shows "$output" "$1" || return 1
  done
}
# The colour most of OUTPUT shows (#rrggbb): a lock screen's background,
# with its line of text or its controls over it.
main_colour() {
  shot "$1-main" "$1" || return 1
  convert "$shots/$1-main.png" -alpha off -depth 8 -format %c histogram:info:- 2>/dev/null |
    sort -rn | head -1 | sed -n 's/.*\(#[0-9A-Fa-f]\{6\}\).*/\1/p' | tr 'A-F' 'a-f'
}
every_output_mostly() {
  local output
  for output in $(outputs); do
    [[ $(main_colour "$output") == "$1" ]] || return 1
  done
}
# The single colour that covers OUTPUT, or nothing when it shows more than one.
cover_of() {
  shot "$1-cover" "$1" || return 1
  local found
  found=$(colours "$shots/$1-cover.png")
  [[ $(wc -l <<<"$found") -eq 1 ]] && echo "$found"
}

# --- Typing -------------------------------------------------------------------
# Keys go in through the virtual keyboard protocol, to whichever surface
# sway gives the keyboard. Each wtype is a new keyboard with a keymap of its
# own; its first key, sent at once, is now and then lost on the way (one
# word in four, typed to a terminal here). A pause of 100 ms before the
# first key lets the keymap settle (none lost here since).
# type_keys takes wtype's arguments: TEXT types it, -k NAME presses a key,
# -M/-m MOD holds and lets go of a modifier.
type_keys() { wtype -s 100 "$@"; }
type_text() { type_keys -- "$1"; }
# A line: TEXT and Return in one go.
type_line() { type_keys "$1" -k Return; }
key() { type_keys -k "$1"; }
press_binding() { type_keys -M ctrl -M alt -k F12 -m alt -m ctrl; }
binding_fired() { [[ -e $binding_file ]]; }

# A native client that logs the keys it gets: a terminal whose shell only
# appends what is typed to $key_log. It takes the focus as it maps.
key_log=$work/keys.log
start_key_logger() {
  : >"$key_log"
  foot --app-id=ktvr-key-log --title=ktvr-key-log -- sh -c "stty -icanon -echo; exec cat >>'$key_log'" \
    >"$work/foot.log" 2>&1 &
  key_logger=$!
  pids+=($key_logger)
  wait_for 20 key_logger_focused || { echo "not ok - the key-logging client did not map"; exit 1; }
  # Its terminal set up: a first key gets through.
  wait_for 10 key_reaches_client || { echo "not ok - the key-logging client gets no keys"; exit 1; }
}
key_logger_focused() {
  swaymsg -r -t get_tree | jq -e '.. | objects | select(.app_id? == "ktvr-key-log" and .focused)' >/dev/null
}
# Every word typed while the session was locked, to be looked for in the log
# to the end: a key that comes late is a key that got through.
locked_words=()
word_count=0
# new_word [MARK]: sets $word to one never typed before, letters only:
# zq...qz, or with MARK w (the watcher's) zw...wz.
new_word() {
  word_count=$((word_count + 1))
  local n=$word_count letters=abcdefghijklmnopqrstuvwxyz mark=${1:-q}
  word=z$mark
  while ((n > 0)); do
    word+=${letters:n % 26:1}
    n=$((n / 26))
  done
  word+=${mark}z
}
# Asks sway to give the client the keyboard: an output added while locked,
# for one, takes the focus to its workspace. While locked sway keeps the
# keyboard on the lock's surfaces whatever is asked.
focus_key_logger() { swaymsg "[app_id=ktvr-key-log] focus" >/dev/null 2>&1; }
# Types a fresh word; true once the client has logged it (within 5 s).
key_reaches_client() {
  local word
  new_word
  focus_key_logger
  type_text "$word"
  wait_for 5 grep -q "$word" "$key_log"
}
# Types a fresh word that must never reach the client, then Escape (which
# empties a lock screen's password entry); true when after a second not one
# byte has come to the client. key_reaches_client shows how quickly keys come
# otherwise.
no_key_reaches_client() {
  local word size
  # A client that has ended gets no keys either: that proves nothing.
  running "$key_logger" || return 1
  new_word
  locked_words+=("$word")
  size=$(stat -c %s "$key_log")
  focus_key_logger
  type_keys "$word" -k Escape
  sleep 1
  [[ $(stat -c %s "$key_log") == "$size" ]] && ! grep -q "$word" "$key_log"
}
# None of the words typed while locked has reached the client, to this moment.
no_locked_word_leaked() {
  local word
  for word in "${locked_words[@]}"; do
    grep -q "$word" "$key_log" && return 1
  done
  return 0
}

# A watcher for the moments a check cannot stop at, a kill and what follows:
# from start_key_watcher to stop_key_watcher it types a fresh word (and
# Escape) every 100 ms, each time asking sway to focus the client first.
# stop_key_watcher is true when it typed and not one byte reached the client.
start_key_watcher() {
  : >"$work/watcher-words"
  watcher_size=$(stat -c %s "$key_log")
  (
    while :; do
      new_word w
      echo "$word" >>"$work/watcher-words"
      focus_key_logger
      type_keys "$word" -k Escape
      sleep 0.1
    done
  ) &
  key_watcher=$!
  pids+=($key_watcher)
}
stop_key_watcher() {
  kill "$key_watcher" 2>/dev/null
  wait "$key_watcher" 2>/dev/null
  local typed
  mapfile -t typed <"$work/watcher-words"
  locked_words+=("${typed[@]}")
  ((${#typed[@]} > 0)) && [[ $(stat -c %s "$key_log") == "$watcher_size" ]] && no_locked_word_leaked
}

# --- Locked or not ------------------------------------------------------------
# A script sees a lock by what sway does with it: every output is one colour
# that is not the desktop (the lock's surface, sway's black before it, or its
# red after the lock client's death), and a key typed does not reach the
# focused client. Unlocked: the client gets keys again.
every_output_covered() {
  local output cover
  for output in $(outputs); do
    cover=$(cover_of "$output") || return 1
    [[ -n $cover && $cover != "$desktop_colour" ]] || return 1
  done
}
session_locked() { every_output_covered && no_key_reaches_client; }
session_unlocked() { key_reaches_client; }

# Starts a lock client as the lock user, with the session's variables; sets
# lock_pid.
start_lock_client() {
  "${as_lock_user[@]}" env HOME="$HOME" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" WAYLAND_DISPLAY="$WAYLAND_DISPLAY" \
    "$@" >>"$work/lock-client.log" 2>&1 &
  lock_pid=$!
  pids+=($lock_pid)
}
