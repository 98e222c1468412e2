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

set(ORVAN_CLIENT_DIR ${PROJECT_SOURCE_DIR}/client)
# The version and internal name that every build of the program carries in its
# version block; tests build the program with other versions.
set(ORVAN_PRODUCT_VERSION ${PROJECT_VERSION} CACHE STRING "Product version of the GUI program")
set(ORVAN_INTERNAL_NAME "Orvan")

# orvan_version_block(<target> <version>): the target's own version block.
function(orvan_version_block target version)
  target_sources(${target} PRIVATE ${ORVAN_CLIENT_DIR}/app/ProgramVersion.cpp)
  target_compile_definitions(${target} PRIVATE
    ORVAN_PRODUCT_VERSION="${version}" ORVAN_INTERNAL_NAME="${ORVAN_INTERNAL_NAME}")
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
# test's own version block (2.7.2 unless given). XVFB runs it on a virtual X
# server of its own instead (xvfb-run), for what only a real X server shows.
function(orvan_gui_test name)
  cmake_parse_arguments(A "XVFB" "TIMEOUT;VERSION" "LIBS;SOURCES" ${ARGN})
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
    find_program(ORVAN_XVFB_RUN xvfb-run REQUIRED)
    set(launcher LAUNCHER ${ORVAN_XVFB_RUN} -a -s "-screen 0 1280x800x24")
    set(platform xcb)
  endif()
  orvan_unit_test(${name} LIBS ${A_LIBS} orvan_testing_gui Qt5::Test
    SOURCES $<TARGET_OBJECTS:orvan_gui_test_main> ${A_SOURCES} ${timeout} ${launcher})
  orvan_version_block(${name} ${A_VERSION})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "QT_QPA_PLATFORM=${platform}")
  if(TARGET OrvanTranslations)
    add_dependencies(${name} OrvanTranslations)
  endif()
  # The test main mounts the resource packs.
  if(TARGET OrvanResourcePacks)
    add_dependencies(${name} OrvanResourcePacks)
  endif()
endfunction()
