# What the libraries and the backend need from the system: pkg-config, libusb-1.0 and
# the SANE headers. A missing one stops the configure and names its Debian package, as
# the test dependencies do (TestDependencies.cmake); `bash tools/install-deps.sh build`
# installs them all.
include_guard(GLOBAL)

function(pelvox_build_dependency_missing what)
  message(FATAL_ERROR "The build needs ${what}, which is not installed. "
    "`bash tools/install-deps.sh build` installs every package the build needs.")
endfunction()

find_package(PkgConfig QUIET)
if(NOT PkgConfig_FOUND)
  pelvox_build_dependency_missing("pkg-config (Debian package pkg-config)")
endif()
pkg_check_modules(LIBUSB QUIET IMPORTED_TARGET libusb-1.0)
if(NOT LIBUSB_FOUND)
  pelvox_build_dependency_missing("libusb-1.0 (Debian package libusb-1.0-0-dev)")
endif()
find_path(SANE_INCLUDE_DIR sane/sane.h)
if(NOT SANE_INCLUDE_DIR)
  pelvox_build_dependency_missing("the SANE header sane/sane.h (Debian package libsane-dev)")
endif()
