if(NOT FILES STREQUAL EXPECTED)
  message(FATAL_ERROR "file names ${FILES}, expected ${EXPECTED}")
endif()
