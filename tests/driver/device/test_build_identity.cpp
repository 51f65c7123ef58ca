// The build identity that unit tests link in place of a driver build's: the reference
// model with its default ids.
#include "driver/build_identity.h"

namespace qvlld {

const BuildIdentity kBuildIdentity = {"pelvox_lima", "CLima", 0xFE11, 0x0A01, BuildVariant::kReference};

}  // namespace qvlld
