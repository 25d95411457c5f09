# The README's list of factory presets is made from resource/presets: a
# paragraph per category folder, a line per preset with the first line of
# its text file. With MODE check it fails when the README's list differs;
# with MODE update it writes the list into the README.
#   cmake -DSOURCE=resource/presets -DREADME=README.md -DMODE=check|update -P readme_presets.cmake

cmake_minimum_required(VERSION 3.25)

set(begin_marker "<!-- factory presets: resource/presets -->")
set(end_marker "<!-- end of factory presets -->")

file(GLOB categories LIST_DIRECTORIES true "${SOURCE}/*")
list(SORT categories)
set(listed "")
foreach(category IN LISTS categories)
  if(NOT IS_DIRECTORY "${category}")
    continue()
  endif()
  file(GLOB texts "${category}/*.txt")
  if(NOT texts)
    continue()
  endif()
  list(SORT texts)
  get_filename_component(category_name "${category}" NAME)
  string(APPEND listed "\n**${category_name}**\n\n")
  foreach(text IN LISTS texts)
    get_filename_component(name "${text}" NAME_WLE)
    file(STRINGS "${text}" first_line LIMIT_COUNT 1)
    if(NOT first_line MATCHES "^# (.+)$")
      message(FATAL_ERROR "${text} must start with '# ' and a line on the sound, for the README")
    endif()
    # A list separator in the line comes back escaped.
    string(REPLACE "\\;" ";" description "${CMAKE_MATCH_1}")
    string(APPEND listed "- *${name}*: ${description}\n")
  endforeach()
endforeach()
string(APPEND listed "\n")

file(READ "${README}" readme)
string(FIND "${readme}" "${begin_marker}\n" begin)
string(FIND "${readme}" "${end_marker}" end)
if(begin EQUAL -1 OR end EQUAL -1 OR end LESS begin)
  message(FATAL_ERROR "${README} has no preset list between '${begin_marker}' and '${end_marker}'")
endif()
string(LENGTH "${begin_marker}\n" marker_length)
math(EXPR list_start "${begin} + ${marker_length}")
math(EXPR list_length "${end} - ${list_start}")
string(SUBSTRING "${readme}" ${list_start} ${list_length} current)

if(MODE STREQUAL "update")
  string(SUBSTRING "${readme}" 0 ${list_start} before)
  string(SUBSTRING "${readme}" ${end} -1 after)
  file(WRITE "${README}" "${before}${listed}${after}")
elseif(NOT current STREQUAL listed)
  message(FATAL_ERROR "The README's list of factory presets is not what resource/presets holds; "
    "refresh it with: cmake --build build --target update-readme-presets")
endif()
