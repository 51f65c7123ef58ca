# The manual page sane-pelvox_adv.5 (PELVOX_MAN_PAGE), with this build's models and folders.
set(PELVOX_MAN_PAGE ${CMAKE_BINARY_DIR}/doc/sane-pelvox_adv.5)
configure_file(${CMAKE_SOURCE_DIR}/doc/sane-pelvox_adv.5.in ${PELVOX_MAN_PAGE} @ONLY)
