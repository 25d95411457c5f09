# SPDX-License-Identifier: GPL-3.0-or-later
# Runs ptrgen where its output cannot be written and checks its exit code
# and message. Arguments: GENERATOR (the ptrgen binary), SCRATCH (a folder
# of this test's own).

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
set(read_only "${SCRATCH}/read-only.h")
file(WRITE "${read_only}" "")

function(expect_failure what expected_message)
  execute_process(${ARGN} RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT result EQUAL 1)
    message(FATAL_ERROR "ptrgen with ${what} exited with '${result}', not 1; it said: ${errors}")
  endif()
  string(FIND "${errors}" "${expected_message}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "ptrgen with ${what} said '${errors}', not '${expected_message}'")
  endif()
endfunction()

# The file cannot be created.
expect_failure("an output file in a missing folder"
  "ptrgen: cannot write ${SCRATCH}/none/table.h: No such file or directory"
  COMMAND "${GENERATOR}" "${SCRATCH}/none/table.h")

# Every write fails: standard output is open for reading only. The paths
# reach the shell as arguments, never as part of its script.
expect_failure("a standard output it cannot write to"
  "ptrgen: cannot write standard output: Bad file descriptor"
  COMMAND sh -c "exec \"$0\" 1<\"$1\"" "${GENERATOR}" "${read_only}")

file(REMOVE_RECURSE "${SCRATCH}")
