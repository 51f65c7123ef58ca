# Build settings: the folders the system searches and each driver build's USB ids.
# Tests may configure other values; the shipped build keeps these defaults.

# The driver and image libraries live in <LIBDIR>/sane/ under the prefix, LIBDIR being
# lib64 unless given: with the default prefix that is /usr/local/lib64/sane/.
if(NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR})
  set(CMAKE_INSTALL_LIBDIR lib64 CACHE PATH "Object code libraries (LIBDIR)")
endif()
include(GNUInstallDirs)

# pelvox_folder(VAR DEFAULT DOC): a folder setting; empty means DEFAULT, which follows the
# install prefix. The value always ends with '/', since the driver appends file names.
function(pelvox_folder var default doc)
  set(${var} "" CACHE STRING "${doc}; empty: derived from the install prefix")
  set(value "${${var}}")
  if(value STREQUAL "")
    set(value "${default}")
  endif()
  if(NOT value MATCHES "/$")
    string(APPEND value "/")
  endif()
  set(${var} "${value}" PARENT_SCOPE)
endfunction()

pelvox_folder(PELVOX_DRIVER_DIR_1 "${CMAKE_INSTALL_FULL_LIBDIR}/sane/"
  "First folder searched for the driver and image libraries, where they are installed")
pelvox_folder(PELVOX_DRIVER_DIR_2 "/usr/lib64/sane/"
  "Second folder searched for the driver and image libraries")
pelvox_folder(PELVOX_CONF_DIR_1 "${CMAKE_INSTALL_FULL_SYSCONFDIR}/sane.d/"
  "First folder searched for configuration files, where the model file is installed")
pelvox_folder(PELVOX_CONF_DIR_2 "/etc/sane.d/" "Second folder searched for configuration files")
pelvox_folder(PELVOX_DRVLOG_DIR "/tmp/DrvLog/" "Driver debug folder (Debug.conf, log, dumps)")

# Driver builds: one shared library per model. Ids are private test ids owned by no vendor.
set(PELVOX_LIMA_MODEL "pelvox_lima" CACHE STRING "Model name of the reference build")
set(PELVOX_LIMA_VID 0xFE11 CACHE STRING "USB vendor id of the reference build")
set(PELVOX_LIMA_PID 0x0A01 CACHE STRING "USB product id of the reference build")
set(PELVOX_CHARLIE_MODEL "pelvox_charlie" CACHE STRING "Model name of the second model's build")
set(PELVOX_CHARLIE_VID 0xFE11 CACHE STRING "USB vendor id of the second model's build")
set(PELVOX_CHARLIE_PID 0x0C01 CACHE STRING "USB product id of the second model's build")

set(PELVOX_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in ${PELVOX_GENERATED_DIR}/build_settings.h @ONLY)
