// The backend's SANE version (major.minor, build), from the project version of the build.
#pragma once

#include "build_settings.h"

namespace pelvox {
constexpr int kBackendVersionMajor = PELVOX_VERSION_MAJOR;
constexpr int kBackendVersionMinor = PELVOX_VERSION_MINOR;
constexpr int kBackendBuild = PELVOX_VERSION_BUILD;
}  // namespace pelvox
