# SPDX-License-Identifier: GPL-3.0-or-later
# Writes every factory preset anew, so that a renamed or removed one leaves
# no file behind.
#   cmake -DTOOL=zembrel-render -DPLUGIN=Zembrel.vst3 -DSOURCE=resource/presets
#         -DOUTPUT=build/presets -DSTAMP=file -P make_factory_presets.cmake

cmake_minimum_required(VERSION 3.25)

file(GLOB strays LIST_DIRECTORIES false "${SOURCE}/*.txt")
if(strays)
  message(FATAL_ERROR "Factory presets belong in a category folder of ${SOURCE}: ${strays}")
endif()
file(GLOB texts "${SOURCE}/*/*.txt")
if(NOT texts)
  message(FATAL_ERROR "No factory presets in ${SOURCE}")
endif()

# Category folder = musical instrument of the preset format, a line each.
file(STRINGS "${SOURCE}/categories.list" category_lines REGEX "^[^#].* = ")
foreach(line IN LISTS category_lines)
  string(REGEX REPLACE " = .*" "" folder_name "${line}")
  string(REGEX REPLACE "^[^=]* = " "" instrument "${line}")
  set("instrument_of_${folder_name}" "${instrument}")
endforeach()

# Hosts list the presets of a plug-in's folder one level deep: the presets
# go straight into it, each filed under its category's instrument in its
# meta information.
file(REMOVE_RECURSE "${OUTPUT}")
file(MAKE_DIRECTORY "${OUTPUT}")
set(names "")
foreach(text IN LISTS texts)
  get_filename_component(folder "${text}" DIRECTORY)
  get_filename_component(category "${folder}" NAME)
  get_filename_component(name "${text}" NAME_WLE)
  if(NOT DEFINED "instrument_of_${category}")
    message(FATAL_ERROR "The category folder ${category} has no line in ${SOURCE}/categories.list")
  endif()
  # Hosts and zembrel-render --preset tell presets apart by their names.
  string(TOLOWER "${name}" folded)
  if(folded IN_LIST names)
    message(FATAL_ERROR "Two factory presets are named '${name}' (the second in ${category})")
  endif()
  list(APPEND names "${folded}")

  execute_process(
    COMMAND "${TOOL}" --plugin "${PLUGIN}" --quiet --set-file "${text}"
      --save-preset "${OUTPUT}/${name}.vstpreset" --category "${instrument_of_${category}}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL 0 OR NOT errors STREQUAL "" OR NOT output STREQUAL "")
    string(STRIP "${errors}${output}" said)
    message(FATAL_ERROR "Factory preset ${category}/${name} (exit code ${result}): ${said}")
  endif()
endforeach()
file(WRITE "${STAMP}" "")
