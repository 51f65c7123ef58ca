// The depth profile of a dark rim along one edge: the band depth detected at every
// position, then smoothed along the edge so that document content touching the edge
// (photographs, short blemishes) and unstable stretches are left out.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/dark_rim_pixels.h"

// Writes the final depth of every position (0 = leave alone); an edge of no position
// writes nothing. Returns 1 or -9.
int cdcDarkRimDepths(const DarkRimPixels& px, const DarkRimLengths& len, int32_t* finalDepth);
