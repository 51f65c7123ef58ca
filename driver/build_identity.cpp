// What one build of the driver library supports: its model and USB ids, given by
// the build (see driver/CMakeLists.txt).
#include "driver/build_identity.h"

namespace qvlld {

const BuildIdentity kBuildIdentity = {
    QVLLD_MODEL_NAME,
    QVLLD_MODEL_CLASS,
    static_cast<unsigned short>(QVLLD_VENDOR_ID),
    static_cast<unsigned short>(QVLLD_PRODUCT_ID),
#if defined(QVLLD_VARIANT_older)
    BuildVariant::kOlder,
#elif defined(QVLLD_VARIANT_near)
    BuildVariant::kNearIdentical,
#else
    BuildVariant::kReference,
#endif
};

}  // namespace qvlld
