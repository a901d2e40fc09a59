# hvzp_add_suite_tests(TARGET [PREFIX prefix]): the CTest entries of a GoogleTest executable,
# one per test suite (AddSuiteTests.cmake), found when the executable is built. The cases of
# a suite share a process: the test support puts every case inside a ProcessStateGuard.
set(HVZP_TESTS_PER_ENTRY 40 CACHE STRING "Test cases of a suite that share one CTest entry at most")
set(HVZP_SUITE_TESTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/AddSuiteTests.cmake)
function(hvzp_add_suite_tests target)
  cmake_parse_arguments(SUITES "" "PREFIX;TIMEOUT" "" ${ARGN})
  if(NOT DEFINED SUITES_PREFIX)
    set(SUITES_PREFIX "")
  endif()
  if(NOT SUITES_TIMEOUT)
    set(SUITES_TIMEOUT 1500)
  endif()
  set(entries "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D EXECUTABLE=$<TARGET_FILE:${target}> -D PREFIX=${SUITES_PREFIX}
            -D OUTPUT=${entries} -D TIMEOUT=${SUITES_TIMEOUT} -D SHARD_SIZE=${HVZP_TESTS_PER_ENTRY}
            -P ${HVZP_SUITE_TESTS_SCRIPT}
    BYPRODUCTS ${entries}
    VERBATIM)
  file(WRITE ${include}
    "if(EXISTS [==[${entries}]==])\n"
    "  include([==[${entries}]==])\n"
    "else()\n"
    "  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# hvzp_test_executable_options(TARGET): how a test executable is compiled.
# - Light optimisation: the code under test is the libraries', built as the programs use them;
#   the test files themselves (GoogleTest's macros, tables of cases) cost twice as long to
#   compile at -O3 and run no faster for it. -O1 in the normal build, -O0 under the
#   sanitizers (which find as much there).
# - GoogleTest and the standard headers the tests use are compiled once per executable (a
#   precompiled header) in place of once per test file. With ccache, the compiler cache is
#   told to take the precompiled header (it refuses otherwise and compiles every time).
option(HVZP_PCH "Precompiled headers for the test executables" ON)
function(hvzp_test_executable_options target)
  if(HVZP_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  elseif(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$")
    target_compile_options(${target} PRIVATE -O1)
  endif()
  if(NOT HVZP_PCH)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE
    <gtest/gtest.h> <algorithm> <cmath> <cstdio> <cstdlib> <filesystem> <fstream> <functional> <map>
    <memory> <set> <sstream> <string> <string_view> <utility> <vector>)
  if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
endfunction()
