# Running tests against the scanner emulator.
#
# The stand-in libusb-1.0.so.0 (target usb_standin) lands in PELVOX_EMULATOR_LIBDIR. A test
# runs against it when LD_LIBRARY_PATH names that folder: programs link the real libusb at
# build time, and the loader then picks the stand-in.
#
#   pelvox_emulated_gtest(<name> SOURCES ... LIBS ... [PROPERTIES ...])
#       pelvox_gtest() whose test cases run with the stand-in. A test chooses its scenario in
#       process with pelvox_emulator_load_profile() (tests/emulator/emulator_control.h).
#   pelvox_emulated_test(<test name> [PROFILE <file>] [LOG <file>] [FRONT_END])
#       For a test made with add_test(): sets LD_LIBRARY_PATH, and PELVOX_EMULATOR_PROFILE and
#       PELVOX_EMULATOR_LOG when given. FRONT_END marks a test that runs the SANE front end
#       scanimage, a program built without sanitizers: SCANIMAGE names it where the configure
#       found it, and in a sanitizer build the ASan runtime is preloaded.
#   PELVOX_EMULATOR_TEST_ENV: the environment entry that selects the stand-in.

set(PELVOX_EMULATOR_LIBDIR "${CMAKE_BINARY_DIR}/emulator-lib" CACHE INTERNAL "Folder of the stand-in libusb-1.0.so.0")
set(PELVOX_EMULATOR_TEST_ENV "LD_LIBRARY_PATH=${PELVOX_EMULATOR_LIBDIR}" CACHE INTERNAL "Test environment selecting the stand-in")
if(PELVOX_SANITIZE STREQUAL "address")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(PELVOX_EMULATOR_ASAN_RUNTIME "${asan_runtime}" CACHE INTERNAL "ASan runtime preloaded into front ends")
else()
  set(PELVOX_EMULATOR_ASAN_RUNTIME "" CACHE INTERNAL "ASan runtime preloaded into front ends")
endif()

pelvox_test_programs(sane-utils scanimage)

function(pelvox_emulated_gtest name)
  cmake_parse_arguments(T "EACH_CASE" "ENTRIES" "SOURCES;LIBS;PROPERTIES;OWN_UNIT" ${ARGN})
  set(registration)
  if(T_EACH_CASE)
    set(registration EACH_CASE)
  elseif(T_ENTRIES)
    set(registration ENTRIES ${T_ENTRIES})
  endif()
  pelvox_gtest(${name} SOURCES ${T_SOURCES} LIBS ${T_LIBS} ${registration} OWN_UNIT ${T_OWN_UNIT}
               PROPERTIES ENVIRONMENT "${PELVOX_EMULATOR_TEST_ENV}" ${T_PROPERTIES})
  add_dependencies(${name} usb_standin)
endfunction()

function(pelvox_emulated_test test_name)
  cmake_parse_arguments(T "FRONT_END" "PROFILE;LOG" "" ${ARGN})
  set(env "${PELVOX_EMULATOR_TEST_ENV}")
  if(T_PROFILE)
    list(APPEND env "PELVOX_EMULATOR_PROFILE=${T_PROFILE}")
  endif()
  if(T_LOG)
    list(APPEND env "PELVOX_EMULATOR_LOG=${T_LOG}")
  endif()
  if(T_FRONT_END)
    list(APPEND env "SCANIMAGE=${PELVOX_PROGRAM_scanimage}")
  endif()
  if(T_FRONT_END AND PELVOX_EMULATOR_ASAN_RUNTIME)
    list(APPEND env "LD_PRELOAD=${PELVOX_EMULATOR_ASAN_RUNTIME}" "ASAN_OPTIONS=detect_leaks=0")
  endif()
  set_property(TEST ${test_name} APPEND PROPERTY ENVIRONMENT ${env})
endfunction()
