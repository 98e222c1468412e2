# The GUI program's toolkit (Qt 5 from Debian) and its target helpers.
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets DBus Svg UiTools X11Extras Multimedia
  WebEngineWidgets)
if(ORVAN_BUILD_TESTS)
  find_package(Qt5 5.15 REQUIRED COMPONENTS Test)
endif()
# The voice codec (opencore-amrnb), the X11 screen-saver extension for idle time
# and xcb for the screenshot hot key's key grab.
pkg_check_modules(OPENCORE_AMRNB REQUIRED IMPORTED_TARGET opencore-amrnb)
find_package(X11 REQUIRED COMPONENTS Xss xcb)
find_program(ORVAN_LRELEASE NAMES lrelease lrelease-qt5 HINTS /usr/lib/qt5/bin REQUIRED)
# Lists the tr texts of the sources for the catalogue test.
find_program(ORVAN_LUPDATE NAMES lupdate lupdate-qt5 HINTS /usr/lib/qt5/bin REQUIRED)

set(ORVAN_CLIENT_DIR ${PROJECT_SOURCE_DIR}/client)
# The version and internal name that every build of the program carries in its
# version block; tests build the program with other versions.
set(ORVAN_PRODUCT_VERSION ${PROJECT_VERSION} CACHE STRING "Product version of the GUI program")
set(ORVAN_INTERNAL_NAME "Orvan")

# orvan_version_block(<target> <version>): the target's own version block, in a
# source of its own for that version (the definitions stay off the other
# sources), compiled once for every target of that version.
function(orvan_version_block target version)
  string(MAKE_C_IDENTIFIER "${version}" suffix)
  set(block orvan_version_${suffix})
  if(NOT TARGET ${block})
    set(source ${CMAKE_BINARY_DIR}/version/ProgramVersion_${suffix}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "#define ORVAN_PRODUCT_VERSION \"${version}\"
#define ORVAN_INTERNAL_NAME \"${ORVAN_INTERNAL_NAME}\"
#include \"client/app/ProgramVersion.cpp\"
")
    add_library(${block} OBJECT ${source})
    target_include_directories(${block} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${block} PRIVATE orvan_warnings)
  endif()
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:${block}>)
endfunction()

# orvan_gui_component(<name> OF <program>): a client component; moc runs on it.
function(orvan_gui_component name)
  orvan_component(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
endfunction()

# orvan_gui_test(<name> LIBS <targets>... [SOURCES <extra>...] [TIMEOUT <s>] [VERSION <v>]
#                [XVFB])
# A widget or model test: the GUI test main (a QApplication with fixed locale and
# DPI, failing on broken name-based wiring), the offscreen platform, and the
# program's version block (2.7.2 unless given; tests of other versions get a
# program of their own). XVFB runs it on a virtual X server of its own instead
# (scripts/test-xvfb.sh), for what only a real X server shows.
function(orvan_gui_test name)
  cmake_parse_arguments(A "XVFB" "TIMEOUT;VERSION" "LIBS;SOURCES" ${ARGN})
  _orvan_unwanted_test(unwanted ${name} ${A_LIBS} orvan_testing_gui Qt5::Test)
  if(unwanted)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    return()
  endif()
  set(kind guitests)
  if(A_VERSION AND NOT A_VERSION STREQUAL "2.7.2")
    string(MAKE_C_IDENTIFIER "guitests_${A_VERSION}" kind)
  endif()
  if(NOT A_VERSION)
    set(A_VERSION 2.7.2)
  endif()
  set(timeout)
  if(A_TIMEOUT)
    set(timeout TIMEOUT ${A_TIMEOUT})
  endif()
  set(launcher)
  set(platform offscreen)
  if(A_XVFB)
    find_program(ORVAN_XVFB Xvfb REQUIRED)
    find_program(ORVAN_XAUTH xauth REQUIRED)
    set(launcher LAUNCHER ${PROJECT_SOURCE_DIR}/scripts/test-xvfb.sh -screen 0 1280x800x24 --)
    set(platform xcb)
  endif()
  _orvan_test_program(program ${kind} LIBS ${A_LIBS} orvan_testing_gui Qt5::Test FILES ${A_SOURCES}
    SOURCES $<TARGET_OBJECTS:orvan_gui_test_main>)
  get_property(made TARGET ${program} PROPERTY ORVAN_GUI_PROGRAM SET)
  if(NOT made)
    set_property(TARGET ${program} PROPERTY ORVAN_GUI_PROGRAM ON)
    orvan_version_block(${program} ${A_VERSION})
    set_target_properties(${program} PROPERTIES AUTOMOC ON)
    if(TARGET OrvanTranslations)
      add_dependencies(${program} OrvanTranslations)
    endif()
    # The test main mounts the resource packs.
    if(TARGET OrvanResourcePacks)
      add_dependencies(${program} OrvanResourcePacks)
    endif()
  endif()
  _orvan_program_test(${name} ${program} LIBS ${A_LIBS} orvan_testing_gui Qt5::Test
    SOURCES ${A_SOURCES} ${timeout} ${launcher})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "QT_QPA_PLATFORM=${platform}")
endfunction()
