// The model and USB ids of this build of the driver library.
#pragma once

namespace qvlld {

struct BuildIdentity {
    const char* szModelName;   // name in the backend's model file and in the library's file name
    const char* szModelClass;  // class name of the registered model
    unsigned short wVendorId;
    unsigned short wProductId;
};

// Defined once per build; modules that are shared between builds only declare it.
extern const BuildIdentity kBuildIdentity;

}  // namespace qvlld
