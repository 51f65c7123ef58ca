# cmake --install puts each file where the system looks for it: the backend where the
# distribution's SANE loader finds backends (with a dll.d entry), the driver and image
# libraries in the first driver folder, the model file in the first configuration folder,
# the udev rule beside the others and the manual page in man5. Destinations are the
# absolute folders compiled into the libraries, so DESTDIR stages them for packages.
pkg_get_variable(sane_loader_libdir sane-backends libdir)
if(sane_loader_libdir)
  set(sane_backend_dir "${sane_loader_libdir}/sane")
elseif(CMAKE_LIBRARY_ARCHITECTURE)
  set(sane_backend_dir "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/sane")
else()
  set(sane_backend_dir "/usr/lib/sane")
endif()
set(PELVOX_SANE_BACKEND_DIR "${sane_backend_dir}" CACHE PATH "Folder of SANE backends")
set(PELVOX_SANE_DLL_D_DIR "/etc/sane.d/dll.d" CACHE PATH "Folder of the SANE loader's backend list")

install(TARGETS sane-pelvox_adv LIBRARY DESTINATION ${PELVOX_SANE_BACKEND_DIR} NAMELINK_SKIP)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/dll.d/pelvox_adv CONTENT "pelvox_adv\n")
install(FILES ${CMAKE_BINARY_DIR}/dll.d/pelvox_adv DESTINATION ${PELVOX_SANE_DLL_D_DIR})

get_property(qvlld_targets GLOBAL PROPERTY QVLLD_TARGETS)
install(TARGETS veltro ${qvlld_targets} LIBRARY DESTINATION ${PELVOX_DRIVER_DIR_1})
install(FILES ${PELVOX_MODEL_FILE} DESTINATION ${PELVOX_CONF_DIR_1})
install(FILES ${PELVOX_UDEV_RULE_FILE} DESTINATION ${PELVOX_UDEV_RULES_DIR})
install(FILES ${PELVOX_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_FULL_MANDIR}/man5)
