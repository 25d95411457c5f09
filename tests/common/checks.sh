# SPDX-License-Identifier: GPL-3.0-or-later
# The shell tests' checks, sourced by each: `check DESCRIPTION COMMAND...`
# runs the command, prints ok or FAILED with the description and counts it;
# `checks_summary` prints the counts and fails when any check failed.
passes=0
failures=0
check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
    passes=$((passes + 1))
  else
    echo "FAILED: $what"
    failures=$((failures + 1))
  fi
}
checks_summary() {
  echo "$passes passed, $failures failed"
  ((failures == 0))
}
