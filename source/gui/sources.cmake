# The editor and its widgets, compiled into the plug-in (cmake/Plugin.cmake
# adds them and links vstgui_support) and into the editor tests.
set(ZEMBREL_GUI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/checkbox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/creditview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editorcontrols.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editorfollow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editorlayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editorsync.cpp
  ${CMAKE_CURRENT_LIST_DIR}/innerframe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/knob.cpp
  ${CMAKE_CURRENT_LIST_DIR}/optionmenu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plugeditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/splashlabel.cpp
)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  list(APPEND ZEMBREL_GUI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/hostrunloop.cpp
    ${CMAKE_CURRENT_LIST_DIR}/x11cairodevice.cpp)
endif()
