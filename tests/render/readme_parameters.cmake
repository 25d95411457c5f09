# SPDX-License-Identifier: GPL-3.0-or-later
# The README's parameter table is the plug-in's own list: zembrel-render
# --list-params between the two markers. With MODE check it fails when they
# differ; with MODE update it writes the list into the README.
#   cmake -DTOOL=... -DREADME=... -DMODE=check|update -P readme_parameters.cmake

set(begin_marker "<!-- parameters: zembrel-render --list-params -->")
set(end_marker "<!-- end of parameters -->")

execute_process(COMMAND "${TOOL}" --list-params
  OUTPUT_VARIABLE listed RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "zembrel-render --list-params failed: ${result}")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/readme_section.cmake)
readme_section("${README}" "${begin_marker}" "${end_marker}" "${listed}" "${MODE}"
  "parameter table (the plug-in's list)" update-readme-parameters)
