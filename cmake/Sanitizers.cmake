# PELVOX_SANITIZE: "address" (ASan + UBSan, with float-to-integer conversions out of range), "thread" (TSan) or empty.
set(PELVOX_SANITIZE "" CACHE STRING "Sanitizers to build with: address, thread or empty")
if(PELVOX_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
elseif(PELVOX_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT PELVOX_SANITIZE STREQUAL "")
  message(FATAL_ERROR "PELVOX_SANITIZE must be address, thread or empty")
endif()
