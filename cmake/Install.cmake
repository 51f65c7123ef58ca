# cmake --install puts each file where the system looks for it: the backend where the
# distribution's SANE loader finds backends (with a dll.d entry), the driver and image
# libraries in the first driver folder, and the model file in the first configuration folder.
pkg_get_variable(PELVOX_SANE_LIBDIR sane-backends libdir)
if(NOT PELVOX_SANE_LIBDIR)
  set(PELVOX_SANE_LIBDIR ${CMAKE_INSTALL_PREFIX}/lib)
endif()
set(PELVOX_SANE_BACKEND_DIR "${PELVOX_SANE_LIBDIR}/sane" CACHE PATH "Folder of SANE backends")
set(PELVOX_SANE_DLL_D_DIR "/etc/sane.d/dll.d" CACHE PATH "Folder of the SANE loader's backend list")

install(TARGETS sane-pelvox_adv LIBRARY DESTINATION ${PELVOX_SANE_BACKEND_DIR} NAMELINK_SKIP)
file(WRITE ${CMAKE_BINARY_DIR}/dll.d/pelvox_adv "pelvox_adv\n")
install(FILES ${CMAKE_BINARY_DIR}/dll.d/pelvox_adv DESTINATION ${PELVOX_SANE_DLL_D_DIR})

install(TARGETS veltro LIBRARY DESTINATION ${PELVOX_DRIVER_DIR_1})
get_property(qvlld_targets GLOBAL PROPERTY QVLLD_TARGETS)
install(TARGETS ${qvlld_targets} LIBRARY DESTINATION ${PELVOX_DRIVER_DIR_1})

# One line per driver build: model name, USB vendor and product id.
get_property(qvlld_builds GLOBAL PROPERTY QVLLD_BUILDS)
set(model_lines "# Scanner models of the pelvox_adv backend: model, USB vendor id, product id\n")
list(LENGTH qvlld_builds n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 3)
  math(EXPR i1 "${i} + 1")
  math(EXPR i2 "${i} + 2")
  list(GET qvlld_builds ${i} model)
  list(GET qvlld_builds ${i1} vid)
  list(GET qvlld_builds ${i2} pid)
  string(APPEND model_lines "${model} ${vid} ${pid}\n")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/conf/DeviceList_pelvox.conf "${model_lines}")
install(FILES ${CMAKE_BINARY_DIR}/conf/DeviceList_pelvox.conf DESTINATION ${PELVOX_CONF_DIR_1})
