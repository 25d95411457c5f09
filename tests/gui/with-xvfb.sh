#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one command under a headless X server of its own and stops the server
# afterwards, so that editor tests never depend on (or disturb) a desktop.
# Xvfb picks a free display number itself (-displayfd), which keeps parallel
# test runs apart without guessing numbers. Listing the tests of a GoogleTest
# binary needs no display, so that runs without a server.
set -u

for arg in "$@"; do
  if [[ $arg == --gtest_list_tests ]]; then
    exec "$@"
  fi
done

workdir=$(mktemp -d "${TMPDIR:-/tmp}/zembrel-xvfb.XXXXXX")
xvfb_pid=
cleanup() {
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkfifo "$workdir/display"
# Room for the editor at twice its size (1300 x 1060): a window that the
# screen cuts off cannot be grabbed, and the pointer stays on the screen.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1920x1200x24 \
  3>"$workdir/display" 2>"$workdir/xvfb.log" &
xvfb_pid=$!

# The read returns once the server is ready to accept clients, or fails when
# the server dies before that (the write end closes without a number).
if ! read -r display_number <"$workdir/display"; then
  echo "with-xvfb: Xvfb did not start:" >&2
  cat "$workdir/xvfb.log" >&2
  exit 1
fi

export DISPLAY=":$display_number"
"$@"
exit $?
