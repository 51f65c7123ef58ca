// Repaints the dark rim of one edge with the paper colour sampled just inside it.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/dark_rim_pixels.h"

// Rewrites min(depth + 1, acrossLimit) pixels from the edge at every position whose final
// depth is at least 1 and whose colour can be found; R, G and B only, never a fourth
// byte. Returns 1 or -9.
int cdcDarkRimRepaint(const DarkRimPixels& px, const DarkRimLengths& len, const int32_t* finalDepth);
