#!/usr/bin/env bash
# The build's output is the same bytes each time it is made: the installed
# settings file and the sound cue written twice into fresh folders, and the
# Debian package made twice from one build tree, a second apart, with one
# SOURCE_DATE_EPOCH (every time stamp in it must be that one, none the time
# of the run). Two whole builds in fresh trees would compare the programs
# too, but take far too long for every test run.
# Usage: repro_check.sh MAKE_DIST CPACK_CONFIG
set -u
make_dist=$1 cpack_config=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
check() {
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failed=1; fi
}

"$make_dist" "$work/a" marigold && "$make_dist" "$work/b" marigold || { echo "FAILED: make_dist"; exit 1; }
check "ktvr.ini is the same at every build" cmp "$work/a/ktvr.ini" "$work/b/ktvr.ini"
check "ok.wav is the same at every build" cmp "$work/a/ok.wav" "$work/b/ok.wav"

if command -v cpack >/dev/null && command -v dpkg-shlibdeps >/dev/null && command -v ar >/dev/null; then
  epoch=1700000000
  SOURCE_DATE_EPOCH=$epoch cpack --config "$cpack_config" -G DEB -B "$work/deb1" >"$work/cpack1.log" 2>&1 &&
    sleep 1.1 &&
    SOURCE_DATE_EPOCH=$epoch cpack --config "$cpack_config" -G DEB -B "$work/deb2" >"$work/cpack2.log" 2>&1 ||
    { echo "FAILED: cpack"; cat "$work"/cpack*.log; exit 1; }
  deb1=$(ls "$work"/deb1/*.deb) deb2=$(ls "$work"/deb2/*.deb)
  check "the package is the same each time it is made" cmp "$deb1" "$deb2"
  # ar's own listing: every member dated SOURCE_DATE_EPOCH.
  stamped() { [[ -z $(TZ=UTC ar tv "$deb1" | grep -v "Nov 14 22:13 2023") ]]; }
  check "the package's archive headers carry SOURCE_DATE_EPOCH" stamped
else
  echo "skipped: the package (cpack, dpkg-shlibdeps or ar missing)"
fi
exit "$failed"
