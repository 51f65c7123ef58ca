# The manual page sane-pelvox_adv.5 (PELVOX_MAN_PAGE), with this build's models and folders.
# Each folder is named once where the first and second folder of a search coincide (as
# with the prefix /usr).
if(PELVOX_CONF_DIR_1 STREQUAL PELVOX_CONF_DIR_2)
  set(PELVOX_MAN_CONF_THEN "here.")
  set(PELVOX_MAN_QVLLD_ALSO "USB settings of the driver:")
else()
  set(PELVOX_MAN_CONF_THEN "here, then in\n.IR ${PELVOX_CONF_DIR_2} .")
  set(PELVOX_MAN_QVLLD_ALSO "USB settings of the driver; where this file does not open,\n.I ${PELVOX_CONF_DIR_1}QVLLD.conf\nis read instead (only one of the two is read):")
endif()
if(PELVOX_DRIVER_DIR_1 STREQUAL PELVOX_DRIVER_DIR_2)
  set(PELVOX_MAN_DRIVER_WHERE "here;")
else()
  set(PELVOX_MAN_DRIVER_WHERE "here and then in\n.IR ${PELVOX_DRIVER_DIR_2} ;")
endif()
set(PELVOX_MAN_PAGE ${CMAKE_BINARY_DIR}/doc/sane-pelvox_adv.5)
configure_file(${CMAKE_SOURCE_DIR}/doc/sane-pelvox_adv.5.in ${PELVOX_MAN_PAGE} @ONLY)
