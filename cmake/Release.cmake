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

# USE_SOURCE_PERMISSIONS: the module inside keeps its execute bits.
install(DIRECTORY ${ZEMBREL_VST3_BUNDLE} DESTINATION . USE_SOURCE_PERMISSIONS)
install(DIRECTORY ${ZEMBREL_FACTORY_PRESETS_DIR}/ DESTINATION presets
  FILES_MATCHING PATTERN "*.vstpreset")
install(TARGETS zembrel-render RUNTIME DESTINATION .)

configure_file(${CMAKE_CURRENT_LIST_DIR}/release/INSTALL.in ${PROJECT_BINARY_DIR}/INSTALL @ONLY)
# The release's own README: the repository's speaks of the sources and the
# build, which the release has not.
install(FILES ${PROJECT_SOURCE_DIR}/docs/RELEASE.md DESTINATION . RENAME README.md)
install(FILES ${PROJECT_BINARY_DIR}/INSTALL ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)

# Zembrel's licence in full, from the machine that packages it (Debian's
# base-files has it), so that the repository need not carry a copy.
set(ZEMBREL_GPL3_TEXT /usr/share/common-licenses/GPL-3 CACHE FILEPATH
  "The text of the GNU GPL version 3 that a release carries")
if(EXISTS ${ZEMBREL_GPL3_TEXT})
  install(FILES ${ZEMBREL_GPL3_TEXT} DESTINATION licenses RENAME GPL-3)
else()
  message(WARNING "Zembrel: no ${ZEMBREL_GPL3_TEXT}; a release made here lacks the GPL's text "
    "(set ZEMBREL_GPL3_TEXT to a copy of it)")
endif()

# Highway, VSTGUI and parts of the VST 3 SDK are compiled into the plug-in
# and the renderer; their licences ask for their notices to travel with the
# binaries.
install(FILES ${ZEMBREL_HIGHWAY_ROOT}/LICENSE DESTINATION licenses RENAME highway-LICENSE)
install(FILES ${ZEMBREL_VST3_SDK_ROOT}/vstgui4/LICENSE DESTINATION licenses RENAME vstgui-LICENSE)
foreach(zembrel_sdk_part IN ITEMS pluginterfaces base public.sdk)
  install(FILES ${ZEMBREL_VST3_SDK_ROOT}/${zembrel_sdk_part}/LICENSE.txt DESTINATION licenses
    RENAME vst3sdk-${zembrel_sdk_part}-LICENSE.txt)
endforeach()

set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_NAME Zembrel)
set(CPACK_PACKAGE_VENDOR Tarvik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${zembrel_release_name})
# NAME.sha256 beside the archive, in the form sha256sum -c reads.
set(CPACK_PACKAGE_CHECKSUM SHA256)
# The archive unpacks into one folder of its own name.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# package_source leaves out what git, the set-up and the builds add.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/build[^/]*/" "/external/" "/out/")
include(CPack)
