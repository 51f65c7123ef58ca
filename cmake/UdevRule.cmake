# The udev rule for the scanners of the model file, made at build time
# (PELVOX_UDEV_RULE_FILE); installed into PELVOX_UDEV_RULES_DIR.
pelvox_folder(PELVOX_UDEV_RULES_DIR "${CMAKE_INSTALL_PREFIX}/lib/udev/rules.d/"
  "Folder of udev rules the rule is installed into")

# Before 60-libsane1.rules (SANE's own, which switches USB autosuspend off for devices
# marked libsane_matched) and 73-seat-late.rules (which turns the uaccess tag into the
# user's access).
set(PELVOX_UDEV_RULE_FILE ${CMAKE_BINARY_DIR}/udev/59-pelvox_adv.rules)
set(PELVOX_UDEV_RULE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/udev_rule.cmake)
add_custom_command(OUTPUT ${PELVOX_UDEV_RULE_FILE}
  COMMAND ${CMAKE_COMMAND} -DMODEL_FILE=${PELVOX_MODEL_FILE} -DRULE_FILE=${PELVOX_UDEV_RULE_FILE}
    -P ${PELVOX_UDEV_RULE_SCRIPT}
  DEPENDS ${PELVOX_MODEL_FILE} ${PELVOX_UDEV_RULE_SCRIPT}
  COMMENT "Making the udev rule from DeviceList_pelvox.conf")
add_custom_target(pelvox_udev_rule ALL DEPENDS ${PELVOX_UDEV_RULE_FILE})
