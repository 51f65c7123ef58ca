# The model file DeviceList_pelvox.conf: one line per installed driver build with its model
# name and USB ids (PELVOX_MODEL_FILE), and the same list for the manual page
# (PELVOX_MODEL_MAN_LIST, one roff paragraph per model).
get_property(qvlld_builds GLOBAL PROPERTY QVLLD_BUILDS)
set(model_lines "# Scanner models of the pelvox_adv backend: model, USB vendor id, product id\n")
set(PELVOX_MODEL_MAN_LIST "")
list(LENGTH qvlld_builds n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 3)
  math(EXPR i1 "${i} + 1")
  math(EXPR i2 "${i} + 2")
  list(GET qvlld_builds ${i} model)
  list(GET qvlld_builds ${i1} vid)
  list(GET qvlld_builds ${i2} pid)
  string(APPEND model_lines "${model} ${vid} ${pid}\n")
  string(REPLACE "-" "\\-" man_model "${model}")
  string(APPEND PELVOX_MODEL_MAN_LIST ".TP\n.B ${man_model}\nUSB vendor id ${vid}, product id ${pid}\n")
endforeach()
set(PELVOX_MODEL_FILE ${CMAKE_BINARY_DIR}/conf/DeviceList_pelvox.conf)
# Rewritten only when it changes, so the udev rule made from it is not rebuilt for nothing.
file(CONFIGURE OUTPUT ${PELVOX_MODEL_FILE} CONTENT "${model_lines}" @ONLY)
