// The built-in 8 x 8 threshold patterns of the ordered-dither stage.
#pragma once

#include "qv/qv_types.h"

constexpr unsigned kHalftonePatternCount = 16;

// 8 rows of 8 threshold bytes, row-major. A pixel brighter than the threshold at its
// (row, column) is white.
struct HalftonePattern {
    BYTE t[8][8];
};

extern const HalftonePattern CImageProcess_HalftoneTable[kHalftonePatternCount];
