# pelvox_module(NAME SOURCES ...): a static, position-independent library of one module
# (one folder). Deliverables link modules whole, and export only what their
# version script names. Its sources see the public headers, which its users see too,
# and, privately, the header roots of PELVOX_PRIVATE_HEADER_ROOTS.
function(pelvox_module name)
  add_library(${name} STATIC ${ARGN})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${name} PRIVATE ${PELVOX_PRIVATE_HEADER_ROOTS})
  target_link_libraries(${name} PUBLIC qv_api_headers veltro_headers)
endfunction()

# pelvox_add_subdirs(dir ...): add each listed sub-folder that has a CMakeLists.txt, so
# modules can land one at a time.
function(pelvox_add_subdirs)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# pelvox_link_whole(target module ...): link modules so every object is kept. The
# archives go in whole through linker options, since modules also link each other
# plainly; the plain link brings their usage requirements along.
function(pelvox_link_whole target)
  set(archives "")
  foreach(m ${ARGN})
    if(TARGET ${m})
      list(APPEND archives $<TARGET_FILE:${m}>)
      add_dependencies(${target} ${m})
      target_link_libraries(${target} PRIVATE ${m})
    endif()
  endforeach()
  if(archives)
    target_link_options(${target} PRIVATE "LINKER:--whole-archive" ${archives} "LINKER:--no-whole-archive")
  endif()
endfunction()

include(TestCompile)

# pelvox_gtest(NAME SOURCES ... LIBS ... [ENTRIES n | EACH_CASE] [PROPERTIES ...]): one GoogleTest
# binary registered with CTest.
# Its cases run with a PATH that finds no program: a program a test runs comes from where
# the configure found it (test_programs.h), never from the PATH of whoever runs the suite.
# Its cases run as ENTRIES entries (4 unless given), NAME_1_of_n ..., that split them by
# GoogleTest's sharding (case i in entry i mod n): a process under the sanitizers spends
# about half a second before its first case, so an entry per case would cost the suite
# as much in starting as in testing. A failing entry's output names each failed case
# ("[  FAILED  ] Suite.Case") and, after a hang, the case that was running.
# EACH_CASE registers an entry per case, named as GoogleTest names it (a parameterised
# case by its table's name generator), for binaries whose cases each run long, so that
# they run side by side. Every binary is listed for the check that names every case.
# Its sources compile as cmake/TestCompile.cmake says, in batches (a unity build); OWN_UNIT
# names the sources among them that define a name another source defines too, compiled on
# their own.
function(pelvox_gtest name)
  cmake_parse_arguments(T "EACH_CASE" "ENTRIES" "SOURCES;LIBS;PROPERTIES;OWN_UNIT" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  pelvox_test_compile(${name})
  if(T_OWN_UNIT)
    set_source_files_properties(${T_OWN_UNIT} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  set(no_program_path "PATH=set:${CMAKE_BINARY_DIR}/no-program-on-the-path")
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/gtest_binaries/${name} CONTENT "$<TARGET_FILE:${name}>\n")
  if(T_EACH_CASE)
    include(GoogleTest)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 300
      ENVIRONMENT_MODIFICATION "${no_program_path}" ${T_PROPERTIES})
    return()
  endif()
  if(NOT T_ENTRIES)
    set(T_ENTRIES 4)
  endif()
  foreach(index RANGE 1 ${T_ENTRIES})
    set(entry ${name}_${index}_of_${T_ENTRIES})
    add_test(NAME ${entry} COMMAND ${name})
    set_tests_properties(${entry} PROPERTIES TIMEOUT 900 ENVIRONMENT_MODIFICATION "${no_program_path}" ${T_PROPERTIES})
    math(EXPR shard "${index} - 1")
    set_property(TEST ${entry} APPEND PROPERTY ENVIRONMENT
      GTEST_TOTAL_SHARDS=${T_ENTRIES} GTEST_SHARD_INDEX=${shard})
  endforeach()
endfunction()
