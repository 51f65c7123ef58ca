// The model, USB ids and variant of this build of the driver library.
#pragma once

namespace qvlld {

// The reference build (and the build that shares its code), the older build (no
// imprinter, no interrupt endpoint, a device reset) and the near-identical build.
enum class BuildVariant : unsigned char { kReference, kOlder, kNearIdentical };

struct BuildIdentity {
    const char* szModelName;   // name in the backend's model file and in the library's file name
    const char* szModelClass;  // class name of the registered model
    unsigned short wVendorId;
    unsigned short wProductId;
    BuildVariant eVariant;
};

// Defined once per build; modules that are shared between builds only declare it.
extern const BuildIdentity kBuildIdentity;

inline bool IsOlderBuild() { return kBuildIdentity.eVariant == BuildVariant::kOlder; }

// The version text of this build's driver library.
const char* DriverVersionText();

}  // namespace qvlld
