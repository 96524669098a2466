# A stand-in for the login manager, shared by the end-to-end tests of X11
# and of Wayland sessions. Needs $work, the pids array and wait_for from the
# test's own library.
# A stand-in for logind (python3-dbusmock's logind template) on a private
# system bus, with the session c1 of this user, which every process belongs
# to; "auto", the caller's own session (as the lock keeper names it), is c1
# too. Sets DBUS_SYSTEM_BUS_ADDRESS, and manager and session to their paths.
login1() { gdbus call --system --dest org.freedesktop.login1 "$@"; }
manager=/org/freedesktop/login1
session=$manager/session/c1
start_login_manager() {
  dbus-daemon --session --address="unix:path=$work/system_bus" --nofork --nopidfile --print-address=3 \
    3>"$work/bus_address" 2>>"$work/bus.log" &
  pids+=($!)
  wait_for 10 test -s "$work/bus_address" || { echo "not ok - no private bus (package dbus)"; exit 1; }
  export DBUS_SYSTEM_BUS_ADDRESS=$(head -n 1 "$work/bus_address")
  unset DBUS_SESSION_BUS_ADDRESS
  /usr/bin/python3 -m dbusmock --system --template logind >>"$work/mock.log" 2>&1 &
  pids+=($!)
  wait_for 10 login1 --object-path $manager --method org.freedesktop.DBus.Peer.Ping ||
    { echo "not ok - the login manager stand-in did not start (package python3-dbusmock):"; sed 's/^/  /' "$work/mock.log"; exit 1; }
  login1 --object-path $manager --method org.freedesktop.DBus.Mock.AddSession c1 seat0 "$(id -u)" "$(id -un)" true >/dev/null
  # The template has no GetSessionByPID: every process is in session c1.
  login1 --object-path $manager --method org.freedesktop.DBus.Mock.AddMethod org.freedesktop.login1.Manager \
    GetSessionByPID u o "ret = '$session'" >/dev/null
  login1 --object-path $manager --method org.freedesktop.DBus.Mock.AddObject $manager/session/auto \
    org.freedesktop.login1.Session '{}' \
    "[('SetLockedHint', 'b', '', 'objects[\"$session\"].UpdateProperties(\"org.freedesktop.login1.Session\", {\"LockedHint\": args[0]})')]" \
    >/dev/null
}
# What the login manager is sent and holds.
emit() {  # emit PATH INTERFACE NAME SIGNATURE ARGS: from the login manager itself
  login1 --object-path "$1" --method org.freedesktop.DBus.Mock.EmitSignal "$2" "$3" "$4" "$5" >/dev/null
}
# The machine about to sleep (true) or awake (false), and the delays on
# sleep the login manager holds.
sleep_coming() { emit $manager org.freedesktop.login1.Manager PrepareForSleep b "[<$1>]"; }
inhibitors() { login1 --object-path $manager --method org.freedesktop.login1.Manager.ListInhibitors; }
delay_held() { [[ $(inhibitors) == *"'sleep', 'KTVR', "*"'delay'"* ]]; }
no_delay() { [[ $(inhibitors) == "(@a(ssssuu) [],)" ]]; }
session_lock() { emit $session org.freedesktop.login1.Session Lock '' '[]'; }
session_unlock() { emit $session org.freedesktop.login1.Session Unlock '' '[]'; }
locked_hint() {
  [[ $(login1 --object-path $session --method org.freedesktop.DBus.Properties.Get \
    org.freedesktop.login1.Session LockedHint) == "(<$1>,)" ]]
}
# The unique name on the system bus of process PID.
bus_name_of() {
  local name
  for name in $(gdbus call --system --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.ListNames | grep -o "':[0-9.]*'" | tr -d "'"); do
    [[ $(gdbus call --system --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.GetConnectionUnixProcessID "$name" 2>/dev/null) == "(uint32 $1,)" ]] &&
      echo "$name" && return 0
  done
  return 1
}
# The bus daemon lists a match rule for the session's member NAME (Lock,
# Unlock): someone listens to it.
session_signal_matched() {
  local rules
  rules=$(gdbus call --system --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.Debug.Stats.GetAllMatchRules) || return 1
  [[ $rules == *"path='$session'"*"member='$1'"* || $rules == *"member='$1'"*"path='$session'"* ]]
}
