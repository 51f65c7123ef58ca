# Runs the glyph data generator into OUT and compares each file it writes with the one
# committed in COMMITTED; a difference names the file and its first differing line.
#   cmake -DGENERATOR=... -DOUT=... -DCOMMITTED=... -P check_reproduces.cmake
cmake_minimum_required(VERSION 3.24)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${GENERATOR} --out ${OUT} RESULT_VARIABLE status ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "glyph_templates ended with ${status}:\n${log}")
endif()

# The file's lines as a list (a ";" in a line shows as ",").
function(lines_of file out)
  file(READ ${file} text)
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(differing 0)
foreach(name shape_template_data.cpp template_chain_data.cpp)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${name} ${COMMITTED}/${name}
                  RESULT_VARIABLE same)
  if(same EQUAL 0)
    message(STATUS "${name}: as committed")
    continue()
  endif()
  math(EXPR differing "${differing} + 1")
  lines_of(${OUT}/${name} made)
  lines_of(${COMMITTED}/${name} committed)
  list(LENGTH made made_count)
  list(LENGTH committed committed_count)
  set(line 0)
  foreach(made_line committed_line IN ZIP_LISTS made committed)
    math(EXPR line "${line} + 1")
    if(NOT made_line STREQUAL committed_line)
      set(made_text "${made_line}")
      set(committed_text "${committed_line}")
      break()
    endif()
  endforeach()
  message(SEND_ERROR "${name} differs from the committed file (${made_count} lines made, "
    "${committed_count} committed), first at line ${line}:\n  made:      ${made_text}\n"
    "  committed: ${committed_text}")
endforeach()
if(differing GREATER 0)
  message(FATAL_ERROR "the generator's output differs from the committed data in ${differing} file(s); "
    "its log:\n${log}")
endif()
