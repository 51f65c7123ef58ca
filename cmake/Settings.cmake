# Build settings: the folders the system searches and each driver build's USB ids.
# Tests may configure other values; the shipped build keeps these defaults.
set(PELVOX_DRIVER_DIR_1 "/usr/local/lib64/sane/" CACHE STRING "First folder searched for the driver and image libraries")
set(PELVOX_DRIVER_DIR_2 "/usr/lib64/sane/" CACHE STRING "Second folder searched for the driver and image libraries")
set(PELVOX_CONF_DIR_1 "/usr/local/etc/sane.d/" CACHE STRING "First folder searched for configuration files")
set(PELVOX_CONF_DIR_2 "/etc/sane.d/" CACHE STRING "Second folder searched for configuration files")
set(PELVOX_DRVLOG_DIR "/tmp/DrvLog/" CACHE STRING "Driver debug folder (Debug.conf, log, dumps)")

# Driver builds: one shared library per model. Ids are private test ids owned by no vendor.
set(PELVOX_LIMA_MODEL "pelvox_lima" CACHE STRING "Model name of the reference build")
set(PELVOX_LIMA_VID 0xFE11 CACHE STRING "USB vendor id of the reference build")
set(PELVOX_LIMA_PID 0x0A01 CACHE STRING "USB product id of the reference build")
set(PELVOX_CHARLIE_MODEL "pelvox_charlie" CACHE STRING "Model name of the second model's build")
set(PELVOX_CHARLIE_VID 0xFE11 CACHE STRING "USB vendor id of the second model's build")
set(PELVOX_CHARLIE_PID 0x0C01 CACHE STRING "USB product id of the second model's build")

set(PELVOX_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in ${PELVOX_GENERATED_DIR}/build_settings.h @ONLY)
