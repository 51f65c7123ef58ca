# Bounded fuzz runs as CTest entries.
#
#   pelvox_fuzz_run(NAME SECONDS N ALLOWANCE S COMMAND ...)
#       COMMAND runs for at most N seconds on a machine of 8 cores or more and for a share
#       of N that follows the cores on a smaller one (fuzz_time_box.sh): the argument
#       @SECONDS@ in COMMAND is that length. S is what the entry may take on top of N
#       (building the target, replaying the corpus). Labelled fuzz_bounded, so a quick
#       run can leave the runs out (ctest -LE fuzz_bounded).
#   pelvox_fuzz_programs(TEST...)
#       The programs a fuzz build runs, where the configure found them, in the tests'
#       environment (CMAKE, CLANG, CLANGXX and CCACHE, each empty when not found): the runners
#       never take them from the PATH.
include_guard(GLOBAL)

set(PELVOX_FUZZ_TIME_BOX "${CMAKE_CURRENT_LIST_DIR}/fuzz_time_box.sh")

# A program the configure did not find is passed empty: find_program leaves
# <VAR>-NOTFOUND in its variable, which a runner would take for a command to run.
function(pelvox_fuzz_programs)
  set(environment "CMAKE=${CMAKE_COMMAND}")
  foreach(program CLANG CLANGXX CCACHE)
    set(path "")
    if(PELVOX_${program})
      set(path "${PELVOX_${program}}")
    endif()
    list(APPEND environment "${program}=${path}")
  endforeach()
  set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT ${environment})
endfunction()

function(pelvox_fuzz_run name)
  cmake_parse_arguments(F "" "SECONDS;ALLOWANCE" "COMMAND" ${ARGN})
  add_test(NAME ${name} COMMAND sh "${PELVOX_FUZZ_TIME_BOX}" ${F_SECONDS} ${F_COMMAND})
  math(EXPR timeout "${F_SECONDS} + ${F_ALLOWANCE}")
  # A long entry of one core: started among the first, so that it does not end the suite
  # alone on a small machine.
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout} LABELS fuzz_bounded COST ${F_SECONDS})
  pelvox_fuzz_programs(${name})
endfunction()
