// The backend's SANE version: 1.0, build 300.
#pragma once

namespace pelvox {
constexpr int kBackendVersionMajor = 1;
constexpr int kBackendVersionMinor = 0;
constexpr int kBackendBuild = 300;
}  // namespace pelvox
