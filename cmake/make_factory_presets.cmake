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

file(REMOVE_RECURSE "${OUTPUT}")
set(names "")
foreach(text IN LISTS texts)
  get_filename_component(folder "${text}" DIRECTORY)
  get_filename_component(category "${folder}" NAME)
  get_filename_component(name "${text}" NAME_WLE)
  # Hosts and zembrel-render --preset tell presets apart by their names.
  string(TOLOWER "${name}" folded)
  if(folded IN_LIST names)
    message(FATAL_ERROR "Two factory presets are named '${name}' (the second in ${category})")
  endif()
  list(APPEND names "${folded}")

  file(MAKE_DIRECTORY "${OUTPUT}/${category}")
  execute_process(
    COMMAND "${TOOL}" --plugin "${PLUGIN}" --quiet --set-file "${text}"
      --save-preset "${OUTPUT}/${category}/${name}.vstpreset"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL 0 OR NOT errors STREQUAL "" OR NOT output STREQUAL "")
    string(STRIP "${errors}${output}" said)
    message(FATAL_ERROR "Factory preset ${category}/${name} (exit code ${result}): ${said}")
  endif()
endforeach()
file(WRITE "${STAMP}" "")
