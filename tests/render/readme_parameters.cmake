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

file(READ "${README}" readme)
string(FIND "${readme}" "${begin_marker}\n" begin)
string(FIND "${readme}" "${end_marker}" end)
if(begin EQUAL -1 OR end EQUAL -1 OR end LESS begin)
  message(FATAL_ERROR "${README} has no parameter table between '${begin_marker}' and '${end_marker}'")
endif()
string(LENGTH "${begin_marker}\n" marker_length)
math(EXPR table_start "${begin} + ${marker_length}")
math(EXPR table_length "${end} - ${table_start}")
string(SUBSTRING "${readme}" ${table_start} ${table_length} table)

if(MODE STREQUAL "update")
  string(SUBSTRING "${readme}" 0 ${table_start} before)
  string(SUBSTRING "${readme}" ${end} -1 after)
  file(WRITE "${README}" "${before}${listed}${after}")
elseif(NOT table STREQUAL listed)
  message(FATAL_ERROR "The README's parameter table is not what the plug-in lists; "
    "refresh it with: cmake --build build --target update-readme-parameters")
endif()
