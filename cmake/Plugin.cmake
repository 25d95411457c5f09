# The VST 3 plug-in: the SDK as a subproject and the Zembrel.vst3 bundle.
#
# VST3_SDK_ROOT (CMake cache or environment) points at an SDK checkout of the
# user's own; without it the SDK is fetched into external/vst3sdk-3.7.10 by
# scripts/fetch-vst3sdk.sh.

set(ZEMBREL_FETCHED_SDK_ROOT ${PROJECT_SOURCE_DIR}/external/vst3sdk-3.7.10)

if(DEFINED VST3_SDK_ROOT AND NOT VST3_SDK_ROOT STREQUAL "")
  set(zembrel_sdk_root ${VST3_SDK_ROOT})
elseif(DEFINED ENV{VST3_SDK_ROOT} AND NOT "$ENV{VST3_SDK_ROOT}" STREQUAL "")
  set(zembrel_sdk_root $ENV{VST3_SDK_ROOT})
else()
  set(zembrel_sdk_root ${ZEMBREL_FETCHED_SDK_ROOT})
  if(NOT EXISTS ${zembrel_sdk_root}/.fetch-complete)
    message(STATUS "Zembrel: fetching the VST 3 SDK with scripts/fetch-vst3sdk.sh")
    execute_process(
      COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-vst3sdk.sh ${zembrel_sdk_root}
      RESULT_VARIABLE zembrel_fetch_result)
    if(NOT zembrel_fetch_result EQUAL 0)
      message(FATAL_ERROR
        "Zembrel: scripts/fetch-vst3sdk.sh could not provide the VST 3 SDK "
        "(see its messages above). Fix the cause and configure again, or set "
        "VST3_SDK_ROOT to an SDK checkout of your own.")
    endif()
  endif()
endif()
get_filename_component(zembrel_sdk_root ${zembrel_sdk_root} ABSOLUTE)
if(NOT EXISTS ${zembrel_sdk_root}/pluginterfaces/base/funknown.h)
  message(FATAL_ERROR "Zembrel: ${zembrel_sdk_root} does not hold a VST 3 SDK "
    "(pluginterfaces/base/funknown.h is missing). Point VST3_SDK_ROOT at one, "
    "or unset it to use scripts/fetch-vst3sdk.sh.")
endif()
message(STATUS "Zembrel: VST 3 SDK in ${zembrel_sdk_root}")

# Only the SDK parts the project uses: no example plug-ins, the hosting
# examples for the validator and the editor host, VSTGUI for the editor. The
# validator runs as a test rather than after every link.
set(SMTG_ENABLE_VST3_PLUGIN_EXAMPLES OFF)
set(SMTG_ENABLE_VST3_HOSTING_EXAMPLES ON)
set(SMTG_ENABLE_VSTGUI_SUPPORT ON)
set(SMTG_ADD_VST3_UTILITIES ON) # moduleinfotool writes moduleinfo.json
set(SMTG_CREATE_PLUGIN_LINK OFF)
set(SMTG_RUN_VST_VALIDATOR OFF)
set(SMTG_CREATE_MODULE_INFO ON)

# EXCLUDE_FROM_ALL: of the SDK only what the plug-in links and the tools
# listed below get built.
add_subdirectory(${zembrel_sdk_root} ${CMAKE_BINARY_DIR}/vst3sdk EXCLUDE_FROM_ALL)

# The SDK's functions read these from the calling scope.
set(public_sdk_SOURCE_DIR ${zembrel_sdk_root}/public.sdk)
set(ZEMBREL_VST3_SDK_ROOT ${zembrel_sdk_root} CACHE INTERNAL "The VST 3 SDK in use")

add_custom_target(zembrel_sdk_tools ALL)
add_dependencies(zembrel_sdk_tools validator editorhost)

set(zembrel_plugin_sources
  ${PROJECT_SOURCE_DIR}/source/entry.cpp
  ${PROJECT_SOURCE_DIR}/source/plugcontroller.cpp
  ${PROJECT_SOURCE_DIR}/source/plugcontroller.h
  ${PROJECT_SOURCE_DIR}/source/plugids.h
  ${PROJECT_SOURCE_DIR}/source/plugprocessor.cpp
  ${PROJECT_SOURCE_DIR}/source/plugprocessor.h
  ${PROJECT_SOURCE_DIR}/source/parameterhandover.h
  ${PROJECT_SOURCE_DIR}/source/version.h
  ${PROJECT_SOURCE_DIR}/source/parameter/parameterstate.cpp
  ${PROJECT_SOURCE_DIR}/source/parameter/parameterstate.h
  ${PROJECT_SOURCE_DIR}/source/parameter/parametertable.h
  ${PROJECT_SOURCE_DIR}/source/parameter/scaledparameter.h
)

smtg_add_vst3plugin(Zembrel ${zembrel_plugin_sources})
target_compile_features(Zembrel PRIVATE cxx_std_17)
target_include_directories(Zembrel PRIVATE ${PROJECT_SOURCE_DIR}/source)
target_link_libraries(Zembrel PRIVATE sdk zembrel_engine)
target_compile_definitions(Zembrel PRIVATE
  ZEMBREL_VERSION_STRING="${PROJECT_VERSION}"
  SMTG_RENAME_ASSERT=1)
target_compile_options(Zembrel PRIVATE ${ZEMBREL_WARNINGS})
# The SDK's and VSTGUI's headers keep their own warnings to themselves.
target_include_directories(Zembrel SYSTEM PRIVATE ${zembrel_sdk_root} ${zembrel_sdk_root}/vstgui4)
# A symbol missing from the module must fail the link, not the host's load.
target_link_options(Zembrel PRIVATE -Wl,--no-undefined)
# Only the module entry points leave the bundle.
set_target_properties(Zembrel PROPERTIES
  C_VISIBILITY_PRESET hidden
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)

# The editor is optional: source/gui/sources.cmake lists its sources.
set(ZEMBREL_GUI_SOURCES "")
include(${PROJECT_SOURCE_DIR}/source/gui/sources.cmake OPTIONAL)
if(ZEMBREL_GUI_SOURCES)
  target_sources(Zembrel PRIVATE ${ZEMBREL_GUI_SOURCES})
  # vstgui_support needs the SDK library after it on the link line.
  target_link_libraries(Zembrel PRIVATE vstgui_support sdk)
  target_compile_definitions(Zembrel PRIVATE ZEMBREL_HAS_EDITOR)
endif()

get_target_property(zembrel_package_path Zembrel SMTG_PLUGIN_PACKAGE_PATH)
set(ZEMBREL_VST3_BUNDLE ${zembrel_package_path} CACHE INTERNAL
  "Path of the built Zembrel.vst3 bundle")
set(ZEMBREL_VST3_VALIDATOR $<TARGET_FILE:validator>)

# The per-user VST 3 folder on Linux.
set(ZEMBREL_VST3_INSTALL_DIR "$ENV{HOME}/.vst3" CACHE PATH
  "Where the install-vst3 target copies Zembrel.vst3")
add_custom_target(install-vst3
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZEMBREL_VST3_INSTALL_DIR}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZEMBREL_VST3_INSTALL_DIR}/Zembrel.vst3
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${ZEMBREL_VST3_BUNDLE}
    ${ZEMBREL_VST3_INSTALL_DIR}/Zembrel.vst3
  DEPENDS Zembrel
  COMMENT "Installing Zembrel.vst3 into ${ZEMBREL_VST3_INSTALL_DIR}"
  VERBATIM)
