# A user of the test's own, for what must run as an ordinary user (sway, which
# refuses root; a lock client that checks a password through PAM; a program
# installed for its users). Needs wait_for from the test's own library.
#
# make_test_user NAME HOME [--own]: makes NAME with HOME as its home when it
# is missing; with --own the name is this run's alone (one left by a run that
# was killed is taken over), and is removed at the end whoever made it. Sets
# test_user and as_test_user, the command prefix that runs as that user.
make_test_user() {
  test_user=$1 test_user_removed_at_end=0
  [[ ${3:-} == --own ]] && test_user_removed_at_end=1
  if ! id "$test_user" >/dev/null 2>&1; then
    useradd --system --no-create-home --home-dir "$2" --shell /usr/sbin/nologin "$test_user" || exit 1
    test_user_removed_at_end=1
  fi
  as_test_user=(setpriv --reuid="$(id -u "$test_user")" --regid="$(id -g "$test_user")" --init-groups)
}
# Ends whatever the user still runs, then removes a user made for this run.
remove_test_user() {
  [[ -n ${test_user:-} ]] || return 0
  pkill -9 -u "$test_user" 2>/dev/null
  wait_for 5 eval '! pgrep -u "$test_user" >/dev/null'
  ((test_user_removed_at_end)) && userdel "$test_user" 2>/dev/null
  return 0
}
