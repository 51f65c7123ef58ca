// Asking the library's DetectAngle hook for the text orientation of an output image.
#pragma once
#include <cstdint>

#include "imagelib/multicrop/mcd_call.h"

// The hook's answer in 1/128 degree for a w x h image of the call's pixel bytes (angle
// type 1: whole degrees, 0: quarter turns); 0 when no hook is installed, after the
// warning. With a hook, dump_name (when given) names a debug dump of the image.
int64_t McdAskOrientation(const McdCall& c, const uint8_t* image, uint64_t w, uint64_t h, long angle_type,
                          const char* dump_name);
