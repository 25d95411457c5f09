# SPDX-License-Identifier: GPL-3.0-or-later
# One generated section of the README, between two marker lines:
# readme_section(README BEGIN END LISTED MODE WHAT TARGET) compares the
# section with LISTED (MODE check: fails naming WHAT and the TARGET that
# refreshes it) or writes LISTED there (MODE update).

function(readme_section readme begin_marker end_marker listed mode what target)
  file(READ "${readme}" text)
  string(FIND "${text}" "${begin_marker}\n" begin)
  string(FIND "${text}" "${end_marker}" end)
  if(begin EQUAL -1 OR end EQUAL -1 OR end LESS begin)
    message(FATAL_ERROR "${readme} has no ${what} between '${begin_marker}' and '${end_marker}'")
  endif()
  string(LENGTH "${begin_marker}\n" marker_length)
  math(EXPR start "${begin} + ${marker_length}")
  math(EXPR length "${end} - ${start}")
  string(SUBSTRING "${text}" ${start} ${length} current)

  if(mode STREQUAL "update")
    string(SUBSTRING "${text}" 0 ${start} before)
    string(SUBSTRING "${text}" ${end} -1 after)
    file(WRITE "${readme}" "${before}${listed}${after}")
  elseif(NOT current STREQUAL listed)
    message(FATAL_ERROR "The README's ${what} is not what it should be; "
      "refresh it with: cmake --build build --target ${target}")
  endif()
endfunction()
