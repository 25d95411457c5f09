# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a C++ source of ours is not in the repository's code style.
# -DFORMATTER=clang-format -DROOT=<the repository>
file(GLOB_RECURSE sources RELATIVE ${ROOT}
  ${ROOT}/source/*.cpp ${ROOT}/source/*.h
  ${ROOT}/tests/*.cpp ${ROOT}/tests/*.h
  ${ROOT}/tools/*.cpp ${ROOT}/tools/*.h)
execute_process(
  COMMAND ${FORMATTER} --dry-run --Werror --style=file ${sources}
  WORKING_DIRECTORY ${ROOT}
  RESULT_VARIABLE result
  ERROR_VARIABLE complaints)
if(NOT result EQUAL 0)
  string(LENGTH "${complaints}" length)
  if(length GREATER 4000)
    string(SUBSTRING "${complaints}" 0 4000 complaints)
    string(APPEND complaints "\n...")
  endif()
  message(FATAL_ERROR "not in the code style (scripts/format.sh formats them):\n${complaints}")
endif()
