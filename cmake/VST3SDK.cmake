# SPDX-License-Identifier: GPL-3.0-or-later
# The VST 3 SDK as a subproject: the libraries the plug-in, the editor and
# the hosting tools link, the module-info tool the bundle needs and the
# validator the tests run.
#
# VST3_SDK_ROOT (CMake cache or environment) points at an SDK checkout of the
# user's own; without it the build uses external/vst3sdk-3.7.10, which
# scripts/fetch-external.sh provides (scripts/build-project.sh runs it).

set(ZEMBREL_FETCHED_SDK_ROOT ${PROJECT_SOURCE_DIR}/external/vst3sdk-3.7.10)

if(DEFINED VST3_SDK_ROOT AND NOT VST3_SDK_ROOT STREQUAL "")
  set(zembrel_sdk_root ${VST3_SDK_ROOT})
elseif(DEFINED ENV{VST3_SDK_ROOT} AND NOT "$ENV{VST3_SDK_ROOT}" STREQUAL "")
  set(zembrel_sdk_root $ENV{VST3_SDK_ROOT})
else()
  set(zembrel_sdk_root ${ZEMBREL_FETCHED_SDK_ROOT})
  if(NOT EXISTS ${zembrel_sdk_root}/.fetch-complete)
    message(FATAL_ERROR "Zembrel: the VST 3 SDK is not in ${zembrel_sdk_root} yet. "
      "Run scripts/fetch-external.sh (or scripts/build-project.sh, which runs it) "
      "and configure again, or set VST3_SDK_ROOT to an SDK checkout of your own.")
  endif()
endif()
get_filename_component(zembrel_sdk_root ${zembrel_sdk_root} ABSOLUTE)
if(NOT EXISTS ${zembrel_sdk_root}/pluginterfaces/base/funknown.h)
  message(FATAL_ERROR "Zembrel: ${zembrel_sdk_root} does not hold a VST 3 SDK "
    "(pluginterfaces/base/funknown.h is missing). Point VST3_SDK_ROOT at one, "
    "or unset it to use scripts/fetch-external.sh.")
endif()
message(STATUS "Zembrel: VST 3 SDK in ${zembrel_sdk_root}")

# Only the SDK parts the project uses: no example plug-ins and no hosting
# examples (the validator is defined without them; nothing here uses the
# editor or audio hosts). VSTGUI for the editor. The validator runs as a
# test rather than after every link.
set(SMTG_ENABLE_VST3_PLUGIN_EXAMPLES OFF)
set(SMTG_ENABLE_VST3_HOSTING_EXAMPLES OFF)
set(SMTG_ENABLE_VSTGUI_SUPPORT ON)
set(SMTG_ADD_VST3_UTILITIES ON) # moduleinfotool writes moduleinfo.json
set(SMTG_CREATE_PLUGIN_LINK OFF)
set(SMTG_RUN_VST_VALIDATOR OFF)
set(SMTG_CREATE_MODULE_INFO ON)

# EXCLUDE_FROM_ALL: of the SDK only what our targets link gets built.
# SYSTEM: the SDK's include directories are system directories for our
# targets, so that warnings in its headers do not bury ours.
add_subdirectory(${zembrel_sdk_root} ${CMAKE_BINARY_DIR}/vst3sdk EXCLUDE_FROM_ALL SYSTEM)

# The SDK's own sources carry #warning notes to its developers; they are no
# action for this project's builds.
foreach(zembrel_sdk_target IN ITEMS base pluginterfaces sdk sdk_common sdk_hosting
        vstgui vstgui_uidescription vstgui_support validator moduleinfotool)
  target_compile_options(${zembrel_sdk_target} PRIVATE -Wno-cpp)
endforeach()

# The SDK's functions read these from the calling scope.
set(public_sdk_SOURCE_DIR ${zembrel_sdk_root}/public.sdk)
set(ZEMBREL_VST3_SDK_ROOT ${zembrel_sdk_root} CACHE INTERNAL "The VST 3 SDK in use")

if(ZEMBREL_BUILD_TESTS)
  # The plug-in tests run the validator on the bundle.
  add_custom_target(zembrel_sdk_validator ALL)
  add_dependencies(zembrel_sdk_validator validator)
endif()
