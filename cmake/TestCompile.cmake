# How a test program compiles (pelvox_gtest): unoptimised, its sources in batches (a unity
# build), and GoogleTest with the standard headers most tests include from one
# precompiled header for all of them. A test source spends most of its compile in
# optimising code that runs once and in the headers it shares with every other test; the
# build is most of CI's time on a small machine. The code under test keeps the build's
# flags.
#
#   pelvox_test_compile(TARGET)
include_guard(GLOBAL)

set(PELVOX_TEST_SHARED_HEADERS <gtest/gtest.h> <algorithm> <chrono> <cmath> <cstdint> <cstdio>
    <cstdlib> <cstring> <filesystem> <fstream> <functional> <map> <memory> <random> <sstream>
    <string> <thread> <vector>)

function(pelvox_test_flags target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
  # Each source of a batch is an included file to the compiler, which then warns of any
  # type that holds one of the source's own.
  target_compile_options(${target} PRIVATE -O0 -Wno-subobject-linkage)
  target_link_libraries(${target} PRIVATE GTest::gtest_main GTest::gmock Threads::Threads
    pelvox_leak_check_defaults)
endfunction()

# The header is made by a program of its own with the tests' flags (a compiler takes a
# precompiled header only where the flags it was made with match). ccache cannot cache
# a source compiled against one, which is made anew, never byte for byte the same, in
# every build tree: where ccache is the launcher the tests' sources go without it and
# come from the cache.
function(pelvox_test_compile target)
  pelvox_test_flags(${target})
  if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    return()
  endif()
  if(NOT TARGET pelvox_test_headers)
    set(source ${CMAKE_BINARY_DIR}/test_headers/no_cases.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// A test program without cases, made for its precompiled header.\n")
    add_executable(pelvox_test_headers ${source})
    pelvox_test_flags(pelvox_test_headers)
    target_precompile_headers(pelvox_test_headers PRIVATE ${PELVOX_TEST_SHARED_HEADERS})
  endif()
  target_precompile_headers(${target} REUSE_FROM pelvox_test_headers)
endfunction()
