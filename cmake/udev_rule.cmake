# cmake -DMODEL_FILE=<DeviceList_pelvox.conf> -DRULE_FILE=<out> -P udev_rule.cmake
# Writes a udev rule that gives every scanner of the model file to the logged-in user
# (uaccess) and to the group "scanner". Model lines are read as the backend reads them:
# a quoted name or a blank-free word, then the vendor and product id in hexadecimal with
# or without 0x; lines beginning with anything else are skipped.
cmake_minimum_required(VERSION 3.24)
if(NOT MODEL_FILE OR NOT RULE_FILE)
  message(FATAL_ERROR "usage: cmake -DMODEL_FILE=<file> -DRULE_FILE=<file> -P udev_rule.cmake")
endif()

# pelvox_usb_id(OUT TEXT): TEXT as four lower-case hexadecimal digits, empty when it is
# no 16-bit id.
function(pelvox_usb_id out text)
  set(${out} "" PARENT_SCOPE)
  if(NOT text MATCHES "^(0[xX])?0*([0-9A-Fa-f]+)$")
    return()
  endif()
  set(digits "${CMAKE_MATCH_2}")
  string(LENGTH "${digits}" length)
  if(length GREATER 4)
    return()
  endif()
  string(TOLOWER "000${digits}" padded)
  string(LENGTH "${padded}" length)
  math(EXPR start "${length} - 4")
  string(SUBSTRING "${padded}" ${start} 4 id)
  set(${out} "${id}" PARENT_SCOPE)
endfunction()

file(STRINGS "${MODEL_FILE}" lines)
set(rules "")
set(seen "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "\r$" "" line "${line}")
  # Separate tests: a failed MATCHES clears the groups of an earlier one.
  if(line MATCHES "^\"([^\"]*)\"[ \t]*(.*)$")
  elseif(line MATCHES "^([0-9A-Za-z][^ \t]*)[ \t]*(.*)$")
  else()
    continue()
  endif()
  set(model "${CMAKE_MATCH_1}")
  set(rest "${CMAKE_MATCH_2}")
  if(NOT rest MATCHES "^([^ \t]+)[ \t]+([^ \t]+)")
    continue()
  endif()
  set(pid_text "${CMAKE_MATCH_2}")
  pelvox_usb_id(vid "${CMAKE_MATCH_1}")
  pelvox_usb_id(pid "${pid_text}")
  if(vid STREQUAL "" OR pid STREQUAL "" OR "${vid}:${pid}" IN_LIST seen)
    continue()
  endif()
  list(APPEND seen "${vid}:${pid}")
  string(APPEND rules "# ${model}\n"
    "ATTR{idVendor}==\"${vid}\", ATTR{idProduct}==\"${pid}\", MODE=\"0664\", GROUP=\"scanner\", "
    "ENV{libsane_matched}=\"yes\", TAG+=\"uaccess\", GOTO=\"pelvox_adv_scanner\"\n")
endforeach()

file(WRITE "${RULE_FILE}"
  "# USB scanners of the SANE backend pelvox_adv, made from DeviceList_pelvox.conf.\n"
  "# The logged-in user (uaccess) and the group \"scanner\" may use them.\n"
  "ACTION!=\"add|change\", GOTO=\"pelvox_adv_end\"\n"
  "SUBSYSTEM!=\"usb\", GOTO=\"pelvox_adv_end\"\n"
  "ENV{DEVTYPE}!=\"usb_device\", GOTO=\"pelvox_adv_end\"\n\n"
  "${rules}GOTO=\"pelvox_adv_end\"\n\n"
  "# A scanner put to sleep by USB autosuspend between pages may not wake; set here too,\n"
  "# for systems without SANE's own rule.\n"
  "LABEL=\"pelvox_adv_scanner\"\n"
  "TEST==\"power/control\", ATTR{power/control}=\"on\"\n\n"
  "LABEL=\"pelvox_adv_end\"\n")
