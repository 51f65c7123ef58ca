# What the test tree and the benchmarks need from the system. Each test folder names the
# libraries it links, the programs its tests run and the files they read; a missing one
# stops the configure and names its Debian package, so that no test drops out of a test
# build unseen. `bash tools/install-deps.sh test` installs them all; a build without tests
# (-DPELVOX_BUILD_TESTS=OFF, which also leaves the benchmarks out unless
# PELVOX_BUILD_BENCH is given) needs none.
#
#   pelvox_test_package(NAME DEBIAN_PACKAGE [find_package arguments ...])
#       find_package(NAME ...), an error when it is not found.
#   pelvox_test_programs(DEBIAN_PACKAGE PROGRAM ...)
#       Each program on the PATH, an error when one is missing.
#   pelvox_test_files(WHAT DEBIAN_PACKAGE FILE ...)
#       Each file present, an error naming WHAT when one is missing.
#   pelvox_dependency_missing(PART WHAT)
#       The error itself: PART (tests or benchmarks) needs WHAT.
#
# Left optional, with a status line when missing: clang++ (the bounded libFuzzer runs,
# PELVOX_CLANGXX) and OpenCV (extra checks beside tests that run without it).
include_guard(GLOBAL)

function(pelvox_dependency_missing part what)
  set(option PELVOX_BUILD_TESTS)
  if(part STREQUAL "benchmarks")
    set(option PELVOX_BUILD_BENCH)
  endif()
  message(FATAL_ERROR "The ${part} need ${what}, which is not installed. "
    "`bash tools/install-deps.sh test` installs every package the tests and benchmarks need; "
    "-D${option}=OFF builds without ${part}.")
endfunction()

function(pelvox_test_dependency_missing what)
  pelvox_dependency_missing(tests "${what}")
endfunction()

# A macro, so that the package's variables and targets land in the caller's scope.
macro(pelvox_test_package name debian)
  find_package(${name} QUIET ${ARGN})
  if(NOT ${name}_FOUND)
    pelvox_test_dependency_missing("${name} (Debian package ${debian})")
  endif()
endmacro()

function(pelvox_test_programs debian)
  foreach(program ${ARGN})
    find_program(PELVOX_PROGRAM_${program} ${program})
    if(NOT PELVOX_PROGRAM_${program})
      pelvox_test_dependency_missing("the program ${program} (Debian package ${debian})")
    endif()
  endforeach()
endfunction()

function(pelvox_test_files what debian)
  foreach(file ${ARGN})
    if(NOT EXISTS ${file})
      pelvox_test_dependency_missing("${what} ${file} (Debian package ${debian})")
    endif()
  endforeach()
endfunction()

if(PELVOX_BUILD_TESTS)
  find_program(PELVOX_CLANGXX clang++)
  if(NOT PELVOX_CLANGXX)
    message(STATUS "clang++ not found: the bounded libFuzzer runs are left out (their corpus replays stay)")
  endif()
endif()
