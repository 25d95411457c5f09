# SPDX-License-Identifier: GPL-3.0-or-later
# What a release holds, as install() rules, and the archive CPack makes of
# them: cmake --build build --target package writes
# build/Zembrel-VERSION-linux-x86_64.tar.gz. The archive's folder is laid out
# for a user to copy from (INSTALL says where each part goes); the main job
# (scripts/run.sh) installs the same rules into a folder of that layout and
# copies from it in the same way (scripts/install-release.sh).
#
#   Zembrel.vst3/     the plug-in bundle
#   presets/          the factory presets, each filed under its category
#   zembrel-render    the command-line renderer
#   README.md, INSTALL, LICENSE
#   licenses/         the GNU GPL version 3 (GPL-3, Zembrel's licence) and
#                     the notices of the code built into the plug-in

set(zembrel_release_name "Zembrel-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")
set(ZEMBREL_PACKAGE_MAINTAINER "Tarvik <zembrel@tarvik.invalid>" CACHE STRING
  "The maintainer the Debian package and its changelog name")

# Two layouts of the same files, each an install component: "archive", the
# folder a user unpacks and copies from (scripts/run.sh and the tests
# install it with cmake --install --component archive), and "deb", the
# system's places that the Debian package fills under /usr.

# USE_SOURCE_PERMISSIONS: the module inside keeps its execute bits.
install(DIRECTORY ${ZEMBREL_VST3_BUNDLE} DESTINATION . USE_SOURCE_PERMISSIONS COMPONENT archive)
install(DIRECTORY ${ZEMBREL_FACTORY_PRESETS_DIR}/ DESTINATION presets COMPONENT archive
  FILES_MATCHING PATTERN "*.vstpreset")
install(TARGETS zembrel-render RUNTIME DESTINATION . COMPONENT archive)

configure_file(${CMAKE_CURRENT_LIST_DIR}/release/INSTALL.in ${PROJECT_BINARY_DIR}/INSTALL @ONLY)
# The release's own README: the repository's speaks of the sources and the
# build, which the release has not.
install(FILES ${PROJECT_SOURCE_DIR}/docs/RELEASE.md DESTINATION . RENAME README.md COMPONENT archive)
install(FILES ${PROJECT_BINARY_DIR}/INSTALL ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . COMPONENT archive)

# The package: the plug-in and the presets where VST 3 hosts on Linux look
# system-wide, the renderer with its manual page, and the documentation.
set(zembrel_doc share/doc/zembrel)
install(DIRECTORY ${ZEMBREL_VST3_BUNDLE} DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS COMPONENT deb)
install(DIRECTORY ${ZEMBREL_FACTORY_PRESETS_DIR}/ DESTINATION share/vst3/presets/Tarvik/Zembrel COMPONENT deb
  FILES_MATCHING PATTERN "*.vstpreset")
install(TARGETS zembrel-render RUNTIME DESTINATION bin COMPONENT deb)
install(FILES ${PROJECT_SOURCE_DIR}/docs/RELEASE.md DESTINATION ${zembrel_doc} RENAME README.md COMPONENT deb)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/release/copyright DESTINATION ${zembrel_doc} COMPONENT deb)
# Debian compresses manual pages and changelogs, without time stamps.
find_program(ZEMBREL_GZIP gzip REQUIRED)
set(zembrel_manual ${PROJECT_BINARY_DIR}/zembrel-render.1)
set(VERSION ${PROJECT_VERSION})
configure_file(${PROJECT_SOURCE_DIR}/docs/zembrel-render.1 ${zembrel_manual} @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/release/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${zembrel_manual}.gz ${PROJECT_BINARY_DIR}/changelog.gz
  COMMAND ${ZEMBREL_GZIP} -9nkf ${zembrel_manual} ${PROJECT_BINARY_DIR}/changelog
  DEPENDS ${zembrel_manual} ${PROJECT_BINARY_DIR}/changelog
  COMMENT "Compressing the manual page and the changelog of the package"
  VERBATIM)
add_custom_target(zembrel_package_documents ALL DEPENDS ${zembrel_manual}.gz ${PROJECT_BINARY_DIR}/changelog.gz)
install(FILES ${zembrel_manual}.gz DESTINATION share/man/man1 COMPONENT deb)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${zembrel_doc} COMPONENT deb)

# Zembrel's licence in full, from the machine that packages it (Debian's
# base-files has it), so that the repository need not carry a copy; the
# package carries it beside the other notices too, for a copy of the
# package that travels off Debian.
set(ZEMBREL_GPL3_TEXT /usr/share/common-licenses/GPL-3 CACHE FILEPATH
  "The text of the GNU GPL version 3 that a release carries")
if(EXISTS ${ZEMBREL_GPL3_TEXT})
  install(FILES ${ZEMBREL_GPL3_TEXT} DESTINATION licenses RENAME GPL-3 COMPONENT archive)
  install(FILES ${ZEMBREL_GPL3_TEXT} DESTINATION ${zembrel_doc}/licenses RENAME GPL-3 COMPONENT deb)
else()
  message(WARNING "Zembrel: no ${ZEMBREL_GPL3_TEXT}; a release made here lacks the GPL's text "
    "(set ZEMBREL_GPL3_TEXT to a copy of it)")
endif()

# Highway, VSTGUI and parts of the VST 3 SDK are compiled into the plug-in
# and the renderer; their licences ask for their notices to travel with the
# binaries.
foreach(zembrel_layout IN ITEMS archive deb)
  set(zembrel_licenses licenses)
  if(zembrel_layout STREQUAL deb)
    set(zembrel_licenses ${zembrel_doc}/licenses)
  endif()
  install(FILES ${ZEMBREL_HIGHWAY_ROOT}/LICENSE DESTINATION ${zembrel_licenses} RENAME highway-LICENSE
    COMPONENT ${zembrel_layout})
  install(FILES ${ZEMBREL_VST3_SDK_ROOT}/vstgui4/LICENSE DESTINATION ${zembrel_licenses} RENAME vstgui-LICENSE
    COMPONENT ${zembrel_layout})
  foreach(zembrel_sdk_part IN ITEMS pluginterfaces base public.sdk)
    install(FILES ${ZEMBREL_VST3_SDK_ROOT}/${zembrel_sdk_part}/LICENSE.txt DESTINATION ${zembrel_licenses}
      RENAME vst3sdk-${zembrel_sdk_part}-LICENSE.txt COMPONENT ${zembrel_layout})
  endforeach()
endforeach()

# The package's name, section, maintainer and description, in one place.
set(CPACK_DEBIAN_PACKAGE_NAME zembrel)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZEMBREL_PACKAGE_MAINTAINER})
# CPack indents the extended description and marks its empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "polyphonic synthesizer, a VST 3 instrument for your DAW
Zembrel is a subtractive synthesizer with 32 voices: two sawtooth
oscillators with hard sync and FM, an eight-pole filter with its own
envelope, a modulation envelope and an LFO, an editor of its own and 31
factory presets. DAWs that host VST 3 plug-ins, such as Ardour, find it in
/usr/lib/vst3 and its presets in /usr/share/vst3/presets.

The package also holds zembrel-render, which plays MIDI files through the
plug-in into WAV files.")
# The libraries the binaries need, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_GENERATOR TGZ DEB)
set(CPACK_PACKAGE_NAME Zembrel)
set(CPACK_PACKAGE_VENDOR Tarvik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${zembrel_release_name})
# NAME.sha256 beside each release file, in the form sha256sum -c reads.
set(CPACK_PACKAGE_CHECKSUM SHA256)
# Each generator packs its own component alone (release/generators.cmake).
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/release/generators.cmake)
# package_source leaves out what git, the set-up and the builds add.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/external/" "/out/")
include(CPack)
