# Target helpers. A deliverable (shared library) is made of components: static,
# position-independent libraries with hidden visibility. The deliverable links
# its components whole; a test links the components it needs, so it can reach
# internal classes without a second copy of the deliverable in the process.

include(${CMAKE_CURRENT_LIST_DIR}/OrvanSanitize.cmake)

add_library(orvan_warnings INTERFACE)
target_compile_options(orvan_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
target_link_libraries(orvan_warnings INTERFACE orvan_sanitize)

# orvan_runtime_files(<target> [PRISTINE <copy>] <file>...): files of the program
# folder (bin/, absolute paths) that <target> makes and that the client needs at
# run time. The build and the installer's package share this one list
# (ORVAN_RUNTIME_FILES, "<path in bin>|<file>"). PRISTINE names the copy the
# package takes instead, for a file that make run rewrites in bin/.
function(orvan_runtime_files target)
  cmake_parse_arguments(A "" "PRISTINE" "" ${ARGN})
  foreach(file IN LISTS A_UNPARSED_ARGUMENTS)
    file(RELATIVE_PATH path ${CMAKE_BINARY_DIR}/bin ${file})
    set(source ${file})
    if(A_PRISTINE)
      set(source ${A_PRISTINE})
    endif()
    set_property(GLOBAL APPEND PROPERTY ORVAN_RUNTIME_FILES "${path}|${source}")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY ORVAN_RUNTIME_TARGETS ${target})
endfunction()

# orvan_deliverable(<name> [USES <deliverable>...])
# Makes <name> (shared), <name>_api (include paths and public dependencies, for
# its components and its users) and <name>_static (all its components, for tests).
function(orvan_deliverable name)
  cmake_parse_arguments(A "" "ALIAS" "USES" ${ARGN})
  set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_library.cpp)
  if(NOT EXISTS ${stub})
    file(WRITE ${stub} "// Objects come from the library's components.\n")
  endif()
  add_library(${name} SHARED ${stub})
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  orvan_runtime_files(${name} ${CMAKE_BINARY_DIR}/bin/lib${name}.so)
  target_link_options(${name} PRIVATE ${ORVAN_NO_UNDEFINED})
  target_link_libraries(${name} PRIVATE orvan_sanitize)
  # The used deliverables come before the components on the link line; keep them.
  target_link_options(${name} PRIVATE -Wl,--no-as-needed)
  add_library(${name}_api INTERFACE)
  add_library(${name}_static INTERFACE)
  target_link_libraries(${name} PUBLIC ${name}_api)
  foreach(dep IN LISTS A_USES)
    target_link_libraries(${name}_api INTERFACE ${dep}_api)
    target_link_libraries(${name} PUBLIC ${dep})
    target_link_libraries(${name}_static INTERFACE ${dep}_static)
  endforeach()
  if(A_ALIAS)
    add_library(Orvan::${A_ALIAS} ALIAS ${name})
  endif()
endfunction()

# orvan_sdk_link(<target> <libraries>...): a program that links the SDK's
# components (OrvanSdk_static) is marked so, and core_base, which names the
# SDK for its static users, then gives it those and not the shared OrvanSdk
# as well: one copy of the SDK's code and state in a program.
function(orvan_sdk_link target)
  if(OrvanSdk_static IN_LIST ARGN)
    set_target_properties(${target} PROPERTIES ORVAN_STATIC_SDK ON)
  endif()
endfunction()

# orvan_component(<name> OF <deliverable>)
# A static part of <deliverable>. Add sources with target_sources(<name> ...).
# Sibling components link each other with target_link_libraries as usual.
function(orvan_component name)
  cmake_parse_arguments(A "" "OF" "" ${ARGN})
  set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_component.cpp)
  if(NOT EXISTS ${stub})
    file(WRITE ${stub} "// Sources are added by the component's folders.\n")
  endif()
  add_library(${name} STATIC ${stub})
  set_target_properties(${name} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(ORVAN_UNITY_BUILD AND NOT name IN_LIST ORVAN_NOT_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ORVAN_UNITY_BATCH})
  endif()
  target_link_libraries(${name} PUBLIC ${A_OF}_api PRIVATE orvan_warnings)
  # Raw flags rather than the WHOLE_ARCHIVE feature: sibling components may
  # link each other plainly, which CMake refuses to mix with the feature.
  target_link_libraries(${A_OF} PRIVATE "-Wl,--whole-archive" ${name} "-Wl,--no-whole-archive")
  target_link_libraries(${A_OF}_static INTERFACE ${name})
endfunction()

# Unity builds compile the sources of each test program and of each component
# in units of up to ORVAN_UNITY_BATCH files, so the heavy headers are parsed
# once per unit: a first build takes about half the time, while a change to one
# file rebuilds its whole unit.
option(ORVAN_UNITY_BUILD "Compile test programs and components in unity units" OFF)
set(ORVAN_UNITY_BATCH 16 CACHE STRING "Files per unity unit")
# Built file by file: the stores' sources take their statement helpers in
# through using-directives that reach the next source of a unit, and built in
# units the store dropped a customer-service message (cause not yet found).
set(ORVAN_NOT_UNITY core_db)
set(ORVAN_TEST_FOLDERS "" CACHE STRING
  "Only the tests of these source folders and their sub-folders, or of single test files \
(core/xmpp;client/chat/tests/ChatTextEditTest); empty: all")

# orvan_tests_wanted(<var> <files var>): whether the calling folder's tests are
# built; <files var> names the only test files wanted, when the folder is
# wanted for single files alone.
function(orvan_tests_wanted var files_var)
  set(wanted FALSE)
  set(files)
  if(ORVAN_BUILD_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/CMakeLists.txt)
    file(RELATIVE_PATH here ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT ORVAN_TEST_FOLDERS)
      set(wanted TRUE)
    endif()
    foreach(folder IN LISTS ORVAN_TEST_FOLDERS)
      if(here STREQUAL folder OR here MATCHES "^${folder}/")
        set(wanted TRUE)
      elseif(folder MATCHES "^${here}/tests/([^/]+)$")
        list(APPEND files ${CMAKE_MATCH_1})
      endif()
    endforeach()
    if(wanted)
      set(files)
    elseif(files)
      set(wanted TRUE)
    endif()
  endif()
  set(${var} ${wanted} PARENT_SCOPE)
  set(${files_var} ${files} PARENT_SCOPE)
endfunction()

# orvan_add_tests(): adds the tests/ folder beside the calling CMakeLists, if any.
macro(orvan_add_tests)
  orvan_tests_wanted(_orvan_tests_wanted _orvan_test_files)
  if(_orvan_tests_wanted)
    add_subdirectory(tests)
  endif()
endmacro()

# orvan_test_code(<folder>): marks the targets made in <folder> and below as the
# tests' own code (ORVAN_TEST_CODE; the sanitizer builds check it less).
function(orvan_test_code folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(UTILITY|INTERFACE_LIBRARY)$")
      set_target_properties(${target} PROPERTIES ORVAN_TEST_CODE ON)
    endif()
  endforeach()
  get_property(folders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS folders)
    orvan_test_code(${sub})
  endforeach()
endfunction()

# orvan_tests: every test executable and nothing else (the sanitizer builds).
if(ORVAN_BUILD_TESTS)
  add_custom_target(orvan_tests)
endif()

option(ORVAN_TEST_DEBUG_INFO "Keep debug information in the test executables" OFF)
# The test programs' own sources: unoptimised, which compiles them about a
# tenth faster than -O1 (a large unit up to a quarter); they drive the
# optimised components, bench/ measures speed, and the warnings that need
# optimisation still check the components. Without debug information unless
# it is kept, since the link would drop it.
set(_orvan_test_strip OFF)
set(_orvan_test_options)
if(NOT CMAKE_BUILD_TYPE STREQUAL "Sanitize")
  if(NOT ORVAN_TEST_DEBUG_INFO)
    set(_orvan_test_strip ON)
    list(APPEND _orvan_test_options -g0)
  endif()
  if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release)$")
    list(APPEND _orvan_test_options -O0)
  endif()
endif()

# Test programs. The test files of one tests/ folder that link the same libraries
# are built into one program (<folder>_tests for plain tests, <folder>_guitests
# for GUI tests of each version, with a number after it for each further set of
# libraries), which saves most of the link steps. Each program's link line is the
# one its files had on their own: the components are static and the deliverables
# shared, and which copy of a component's code a symbol binds to depends on that
# order. Each file stays a ctest entry of its own: the entry runs the program
# through a link named after the file (tests/<name>), and the program then runs
# only that file's tests and global environments (testing/TestSelection.h), in a
# process of its own as before.

# _orvan_check_test_source(<file>): global environments must be registered
# through ovtest::addEnvironment, which sets one up only where its file runs.
function(_orvan_check_test_source file)
  file(STRINGS ${file} direct REGEX "AddGlobalTestEnvironment")
  if(direct)
    message(FATAL_ERROR "${file}: the tests of a folder share one program; register global "
      "environments with ovtest::addEnvironment (testing/TestSelection.h), not AddGlobalTestEnvironment")
  endif()
endfunction()

# _orvan_test_program(<var> <kind> LIBS <libraries>... [FILES <the test's own sources>...]
#                     [SOURCES <main and the like>...]):
# the program of the calling folder's tests of that kind that link those
# libraries and build with those sources, made on first use.
function(_orvan_test_program var kind)
  cmake_parse_arguments(A "" "" "LIBS;FILES;SOURCES" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/tests$" "" folder ${folder})
  string(MD5 key "${kind} ${A_LIBS} ${A_FILES}")
  get_property(keys DIRECTORY PROPERTY ORVAN_TEST_PROGRAM_KEYS)
  get_property(programs DIRECTORY PROPERTY ORVAN_TEST_PROGRAMS)
  list(FIND keys ${key} index)
  if(NOT index EQUAL -1)
    list(GET programs ${index} program)
  else()
    string(MAKE_C_IDENTIFIER "${folder}_${kind}" base)
    set(program ${base})
    set(n 1)
    while(TARGET ${program})
      math(EXPR n "${n} + 1")
      set(program ${base}_${n})
    endwhile()
    set_property(DIRECTORY APPEND PROPERTY ORVAN_TEST_PROGRAM_KEYS ${key})
    set_property(DIRECTORY APPEND PROPERTY ORVAN_TEST_PROGRAMS ${program})
  endif()
  if(NOT TARGET ${program})
    add_executable(${program} ${A_SOURCES})
    set_target_properties(${program} PROPERTIES ORVAN_TEST_CODE ON)
    if(ORVAN_UNITY_BUILD)
      set_target_properties(${program} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ORVAN_UNITY_BATCH})
    endif()
    # The files' own link line, in its order.
    target_link_libraries(${program} PRIVATE ${A_LIBS} orvan_testing orvan_warnings)
    orvan_sdk_link(${program} ${A_LIBS})
    set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    # The program links the whole client; with its debug information it is ~20x
    # larger and slower to link. The sanitizer builds keep it for their reports.
    if(_orvan_test_strip)
      target_link_options(${program} PRIVATE -Wl,--strip-debug)
    endif()
    target_compile_options(${program} PRIVATE ${_orvan_test_options})
    file(GLOB headers ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    foreach(header IN LISTS headers)
      _orvan_check_test_source(${header})
    endforeach()
  endif()
  set(${var} ${program} PARENT_SCOPE)
endfunction()

# _orvan_unwanted_test(<var> <name> <libraries>...): when the build wants single
# test files of the folder and not this one, its target is made for the
# settings that follow, neither built nor run, and <var> is true.
function(_orvan_unwanted_test var name)
  set(unwanted FALSE)
  if(_orvan_test_files AND NOT name IN_LIST _orvan_test_files)
    add_library(${name} OBJECT EXCLUDE_FROM_ALL ${name}.cpp)
    target_link_libraries(${name} PUBLIC ${ARGN} orvan_testing PRIVATE orvan_warnings)
    set(unwanted TRUE)
  endif()
  set(${var} ${unwanted} PARENT_SCOPE)
endfunction()

# _orvan_write_test_environment(<name>): the environment of the test file's
# ctest entry, one VAR=value a line, in tests/<name>.env, where the program
# started under its own name finds it for that file (testing/TestSelection.h).
# Called once the folder has set the entry's properties whole; the filter that
# keeps a case out of the entry is left out, since the case runs there too.
function(_orvan_write_test_environment name)
  get_test_property(${name} ENVIRONMENT environment)
  set(lines "")
  foreach(variable IN LISTS environment)
    if(NOT variable MATCHES "^GTEST_FILTER=")
      string(APPEND lines "${variable}\n")
    endif()
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/tests/${name}.env "${lines}")
endfunction()

# _orvan_program_test(<name> <program> LIBS <targets>... [SOURCES <extra>...]
#                     [TIMEOUT <s>] [LAUNCHER <command>...] [LABELS <label>...])
# The test file <name>.cpp as an object library (the target <name>, which takes
# further target settings) linked into <program>, and its ctest entry.
function(_orvan_program_test name program)
  cmake_parse_arguments(A "" "TIMEOUT" "LIBS;SOURCES;LAUNCHER;LABELS" ${ARGN})
  # Sources that several tests of the folder share are built once, in the
  # program; resources and the like stay with their test.
  set(own)
  foreach(source IN LISTS A_SOURCES)
    if(source MATCHES "^\\$<")
      set(code ON)
    else()
      get_filename_component(source ${source} ABSOLUTE)
      string(REGEX MATCH "\\.(c|cc|cpp)$" code ${source})
    endif()
    if(code)
      get_property(shared TARGET ${program} PROPERTY SOURCES)
      if(NOT source IN_LIST shared)
        target_sources(${program} PRIVATE ${source})
        # Shared sources keep their file-local names apart from the tests'.
        if(NOT source MATCHES "^\\$<")
          set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
      endif()
    else()
      list(APPEND own ${source})
    endif()
  endforeach()
  _orvan_check_test_source(${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
  add_dependencies(orvan_tests ${program})
  if(ORVAN_UNITY_BUILD)
    # The file is the program's own source, so it compiles in one unit with the
    # folder's other test files; <name> remains a target for the dependencies
    # and settings the folder gives it.
    target_sources(${program} PRIVATE ${name}.cpp ${own})
    add_custom_target(${name})
    set_target_properties(${name} PROPERTIES ORVAN_TEST_PROGRAM ${program})
    add_dependencies(${program} ${name})
    if(own MATCHES "\\.qrc(;|$)")
      set_target_properties(${program} PROPERTIES AUTORCC ON)
    endif()
  else()
    add_library(${name} OBJECT ${name}.cpp ${own})
    set_target_properties(${name} PROPERTIES ORVAN_TEST_CODE ON)
    target_link_libraries(${name} PUBLIC ${A_LIBS} orvan_testing PRIVATE orvan_warnings)
    # Its objects only: the program's link line stays the files' own.
    target_sources(${program} PRIVATE $<TARGET_OBJECTS:${name}>)
    target_compile_options(${name} PRIVATE ${_orvan_test_options})
  endif()
  set(link ${CMAKE_BINARY_DIR}/tests/${name})
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  file(CREATE_LINK ${program} ${link} SYMBOLIC)
  add_test(NAME ${name} COMMAND ${A_LAUNCHER} ${link})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  orvan_test_settings(${name} ${A_TIMEOUT})
  if(A_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}")
  endif()
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _orvan_write_test_environment [[${name}]])")
endfunction()

# orvan_test_settings(<test> <seconds>): the time limit (times the build's
# factor) and the environment that every ctest entry of the project gets.
function(orvan_test_settings name timeout)
  math(EXPR timeout "${timeout} * ${ORVAN_TEST_TIMEOUT_FACTOR}")
  set(env ORVAN_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR} ORVAN_TEST_BINARY_DIR=${CMAKE_BINARY_DIR} ${ORVAN_SANITIZE_ENV})
  # At 1 the variable is left to ctest's own environment, so that a run may
  # still raise the waits (not the time limits) without configuring again.
  if(NOT ORVAN_TEST_TIMEOUT_FACTOR EQUAL 1)
    list(APPEND env ORVAN_TEST_TIMEOUT_FACTOR=${ORVAN_TEST_TIMEOUT_FACTOR})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout} ENVIRONMENT "${env}")
endfunction()

# orvan_compiling_target(<var> <target>): the target that compiles sources meant
# for <target>: in unity builds a test file's program, else <target> itself.
function(orvan_compiling_target var target)
  get_target_property(program ${target} ORVAN_TEST_PROGRAM)
  if(program)
    set(target ${program})
  endif()
  set(${var} ${target} PARENT_SCOPE)
endfunction()

# orvan_unit_test(<name> LIBS <targets>... [SOURCES <extra>...] [TIMEOUT <s>]
#                 [LAUNCHER <command>...] [LABELS <label>...])
# The test file <name>.cpp, run by ctest as the entry <name> (through the
# launcher, when given, such as scripts/test-xvfb.sh); labels let a long run be chosen or
# left out (ctest -L / -LE). The target <name> takes further
# settings (target_link_libraries, add_dependencies, ...) as before.
function(orvan_unit_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "LIBS;SOURCES;LAUNCHER;LABELS" ${ARGN})
  _orvan_unwanted_test(unwanted ${name} ${A_LIBS})
  if(unwanted)
    return()
  endif()
  _orvan_test_program(program tests LIBS ${A_LIBS} FILES ${A_SOURCES})
  _orvan_program_test(${name} ${program} ${ARGN})
endfunction()

# orvan_skippable_case(<test> <case>): runs one case of a unit test as a ctest
# entry of its own, "<test>.<case>", reported as skipped (not passed) when the
# case skips itself; the test's main entry leaves it out.
function(orvan_skippable_case test case)
  if(NOT TEST ${test})
    return()
  endif()
  add_test(NAME ${test}.${case} COMMAND ${CMAKE_BINARY_DIR}/tests/${test} --gtest_filter=${test}.${case})
  get_test_property(${test} TIMEOUT timeout)
  get_test_property(${test} ENVIRONMENT environment)
  set_tests_properties(${test}.${case} PROPERTIES TIMEOUT ${timeout} ENVIRONMENT "${environment}"
    SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-${test}.${case}")
endfunction()

# orvan_benchmark(<name> LIBS <targets>...): one executable per hot path, run by hand.
function(orvan_benchmark name)
  cmake_parse_arguments(A "" "TIMEOUT" "LIBS;SOURCES;LAUNCHER" ${ARGN})
  add_executable(${name} ${name}.cpp)
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark orvan_warnings)
  orvan_sdk_link(${name} ${A_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# orvan_add_subdirectories(<dir>...): adds each folder that has a CMakeLists.txt,
# so a parent can name its parts before they are written.
macro(orvan_add_subdirectories)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endmacro()

# orvan_add_subdirectories_matching(<glob>...): adds every folder whose
# CMakeLists.txt matches, so parts can be added without editing their parent.
macro(orvan_add_subdirectories_matching)
  file(GLOB _orvan_lists RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${ARGN})
  list(SORT _orvan_lists)
  foreach(_orvan_list ${_orvan_lists})
    get_filename_component(_orvan_dir ${_orvan_list} DIRECTORY)
    add_subdirectory(${_orvan_dir})
  endforeach()
endmacro()
