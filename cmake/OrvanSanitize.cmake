# Sanitizer builds (make test-sanitize). ORVAN_SANITIZE=address builds with
# AddressSanitizer (leaks and allocator mismatches included) and
# UndefinedBehaviorSanitizer; thread builds with ThreadSanitizer. Every target
# links orvan_warnings, which carries orvan_sanitize to each object and link
# (and with it the linker).
set(ORVAN_SANITIZE "" CACHE STRING "Sanitizer build: address, thread or empty for none")
set_property(CACHE ORVAN_SANITIZE PROPERTY STRINGS "" address thread)
# -O0 builds the instrumented objects about a fifth faster than -O1; the tests
# run fast enough either way.
set(ORVAN_SANITIZE_OPT "-O0" CACHE STRING "Optimisation level of sanitizer builds")

add_library(orvan_sanitize INTERFACE)
# mold links the test programs, each of which takes in the whole client, several
# times faster than the default linker; used when installed.
find_program(ORVAN_MOLD mold)
if(ORVAN_MOLD)
  target_link_options(orvan_sanitize INTERFACE -fuse-ld=mold)
endif()
set(ORVAN_SANITIZE_ENV "")
# The link option of shared libraries and modules: every symbol resolved, except
# where clang's sanitizer runtime is linked into the programs alone and the
# libraries take its symbols from there.
set(ORVAN_NO_UNDEFINED -Wl,--no-undefined)
if(ORVAN_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(ORVAN_NO_UNDEFINED)
endif()
# Checks that the tests' own code (targets with ORVAN_TEST_CODE set: the test
# programs and testing/) leaves out.
set(_orvan_test_code_sanitizers "")
# The tests' time limits and the upper bounds of their waits
# (testing/TestTime.h) are multiplied by ORVAN_TEST_TIMEOUT_FACTOR: taken from
# the environment when configuring (a slow machine), raised by the sanitizer
# builds, and handed to each test in its environment.
set(ORVAN_TEST_TIMEOUT_FACTOR 1)
if("$ENV{ORVAN_TEST_TIMEOUT_FACTOR}" MATCHES "^[1-9][0-9]*$")
  set(ORVAN_TEST_TIMEOUT_FACTOR $ENV{ORVAN_TEST_TIMEOUT_FACTOR})
endif()

if(ORVAN_SANITIZE STREQUAL "address")
  # Globals defined twice are reported when their sizes differ: the chat
  # window tests link core's components and also load libOrvanCore.so, whose
  # exported classes' type information and tables then come twice, alike.
  set(_orvan_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined)
  set(ORVAN_SANITIZE_ENV
    "ASAN_OPTIONS=detect_leaks=1:alloc_dealloc_mismatch=1:new_delete_type_mismatch=1:detect_stack_use_after_return=1:strict_init_order=1:detect_odr_violation=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/testing/lsan.supp:print_suppressions=0")
  # The checks made at every member access and call cost the test code about
  # half its compile time; the code under test keeps them. (Where a test and
  # the code under test both emit an inline function, the test's copy may be
  # the one linked.)
  set(_orvan_test_code_sanitizers -fno-sanitize=vptr,null,alignment)
  math(EXPR ORVAN_TEST_TIMEOUT_FACTOR "${ORVAN_TEST_TIMEOUT_FACTOR} * 3")
elseif(ORVAN_SANITIZE STREQUAL "thread")
  set(_orvan_sanitizers -fsanitize=thread)
  set(ORVAN_SANITIZE_ENV "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")
  math(EXPR ORVAN_TEST_TIMEOUT_FACTOR "${ORVAN_TEST_TIMEOUT_FACTOR} * 4")
elseif(ORVAN_SANITIZE)
  message(FATAL_ERROR "ORVAN_SANITIZE must be address, thread or empty, not '${ORVAN_SANITIZE}'")
endif()

if(ORVAN_SANITIZE)
  # Line tables only: quicker to build, reports still name file and line.
  target_compile_options(orvan_sanitize INTERFACE ${_orvan_sanitizers}
    "$<$<BOOL:$<TARGET_PROPERTY:ORVAN_TEST_CODE>>:${_orvan_test_code_sanitizers}>"
    -fno-omit-frame-pointer ${ORVAN_SANITIZE_OPT} -g1)
  target_link_options(orvan_sanitize INTERFACE ${_orvan_sanitizers})
endif()
