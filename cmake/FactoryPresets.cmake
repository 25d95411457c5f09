# SPDX-License-Identifier: GPL-3.0-or-later
# The factory presets: each text file resource/presets/CATEGORY/NAME.txt
# becomes presets/NAME.vstpreset in the build folder, filed under its
# category's instrument (resource/presets/categories.list), written by
# zembrel-render through the built plug-in's own state, as a host saves a
# preset. A title or value the plug-in does not take, or any warning, fails
# the build.

file(GLOB zembrel_preset_texts CONFIGURE_DEPENDS ${ZEMBREL_PRESET_SOURCES}/*/*.txt)
set(zembrel_presets_stamp ${PROJECT_BINARY_DIR}/factory-presets.stamp)

add_custom_command(OUTPUT ${zembrel_presets_stamp}
  COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:zembrel-render> -DPLUGIN=${ZEMBREL_VST3_BUNDLE}
    -DSOURCE=${ZEMBREL_PRESET_SOURCES} -DOUTPUT=${ZEMBREL_FACTORY_PRESETS_DIR} -DSTAMP=${zembrel_presets_stamp}
    -P ${CMAKE_CURRENT_LIST_DIR}/make_factory_presets.cmake
  DEPENDS ${zembrel_preset_texts} ${ZEMBREL_PRESET_SOURCES}/categories.list
    ${CMAKE_CURRENT_LIST_DIR}/make_factory_presets.cmake zembrel-render Zembrel
  COMMENT "Writing the factory presets into ${ZEMBREL_FACTORY_PRESETS_DIR}"
  VERBATIM)
add_custom_target(factory-presets ALL DEPENDS ${zembrel_presets_stamp})

# docs/presets.png: every factory preset's spectrogram, a row per category.
add_custom_target(update-presets-picture
  COMMAND bash ${PROJECT_SOURCE_DIR}/docs/presets-picture.sh $<TARGET_FILE:zembrel-render>
    ${ZEMBREL_PRESET_SOURCES} ${ZEMBREL_FACTORY_PRESETS_DIR} ${PROJECT_SOURCE_DIR}/docs/presets.png
  DEPENDS factory-presets zembrel-render
  COMMENT "Drawing the factory presets' spectrograms into docs/presets.png"
  VERBATIM)
