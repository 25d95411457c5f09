# SPDX-License-Identifier: GPL-3.0-or-later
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

include(${CMAKE_CURRENT_LIST_DIR}/readme_section.cmake)
readme_section("${README}" "${begin_marker}" "${end_marker}" "${listed}" "${MODE}"
  "list of factory presets (resource/presets)" update-readme-presets)
