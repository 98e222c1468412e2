# Every third-party library comes from Debian's packages (scripts/bootstrap.sh).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(EXPAT REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Boost REQUIRED COMPONENTS filesystem system)
pkg_check_modules(JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(LIBMSI REQUIRED IMPORTED_TARGET libmsi-1.0)
pkg_check_modules(GCAB REQUIRED IMPORTED_TARGET libgcab-1.0)

# Header-only or plain-library packages without CMake configs.
# asio picks aligned_alloc or operator new from what was included before it;
# the choice is made here once, so that every file allocates and frees alike.
add_library(orvan_asio INTERFACE)
target_compile_definitions(orvan_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED ASIO_HAS_STD_ALIGNED_ALLOC=1)
target_link_libraries(orvan_asio INTERFACE Threads::Threads)

find_library(HTTP_PARSER_LIBRARY http_parser REQUIRED)
find_path(HTTP_PARSER_INCLUDE_DIR http_parser.h REQUIRED)
add_library(orvan_http_parser INTERFACE)
target_include_directories(orvan_http_parser SYSTEM INTERFACE ${HTTP_PARSER_INCLUDE_DIR})
target_link_libraries(orvan_http_parser INTERFACE ${HTTP_PARSER_LIBRARY})

# libcurl's header only: the program's libraries load libcurl itself at its
# first use (common/util/CurlLibrary), so that it does not slow every start.
add_library(orvan_curl_headers INTERFACE)
target_include_directories(orvan_curl_headers SYSTEM INTERFACE ${CURL_INCLUDE_DIRS})
target_link_libraries(orvan_curl_headers INTERFACE ${CMAKE_DL_LIBS})

find_path(RAPIDXML_INCLUDE_DIR rapidxml.hpp PATH_SUFFIXES rapidxml REQUIRED)
add_library(orvan_rapidxml INTERFACE)
target_include_directories(orvan_rapidxml SYSTEM INTERFACE ${RAPIDXML_INCLUDE_DIR})

if(ORVAN_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(ORVAN_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
