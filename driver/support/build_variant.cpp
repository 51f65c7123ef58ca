// The differences between the builds of the driver library that every module shares.
#include "driver/build_identity.h"

namespace qvlld {

const char* DriverVersionText()
{
    switch (kBuildIdentity.eVariant) {
    case BuildVariant::kOlder: return "1.1.251.0";
    case BuildVariant::kNearIdentical: return "1.2.9.0";
    case BuildVariant::kReference: break;
    }
    return "1.2.17.0";
}

}  // namespace qvlld
