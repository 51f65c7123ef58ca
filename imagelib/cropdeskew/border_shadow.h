// The dark band (shadow) a document casts on a light backing next to a found border:
// a mean luminance profile across the border at several border points, its gradient,
// and a small state machine that finds where the band ends. The width is written as a
// negative number of sample pixels (0: no band).
//
// Results: 1 the profile was evaluated; 105 no usable profile (too few points, nothing
// inside the image); -2 a missing image or result, or a size of 0 or less; -9 memory.
#pragma once

#include <cstdint>

constexpr int kCdcNoShadow = 105;

struct ShadowProfileArgs {
    const uint8_t* lum;
    int32_t width, height, stride;
    int32_t pointsAvailable;
    const int32_t* points;   // columns (top/bottom) or rows (left/right)
    const int32_t* offsets;  // line offsets indexed by column or row
    int32_t pointsUsed;
    int32_t earlyZone, after, before;
};

// Below a top border (direction 1) or above a bottom border (-1): a sample of column x
// at position l lies on row line + offsets[x] + l * direction.
struct ShadowTBThresholds {
    int32_t n, c2, c3, o, t, u, v, w;
};
int cdcDetectShadowTB(int32_t direction, int32_t* result, const ShadowProfileArgs& p, int32_t line,
                      const ShadowTBThresholds& k);

// Inside a left border (direction 1) or a right border (-1): a sample of row y at
// position l lies on column base - offsets[y] + l * direction. Mode 1 is the corner
// check of the top and bottom searches, mode 0 the side searches.
struct ShadowLRThresholds {
    int32_t n, c2, t, u, v;
};
int cdcDetectShadowLR(int32_t direction, int32_t mode, int32_t* result, const ShadowProfileArgs& p, int32_t base,
                      const ShadowLRThresholds& k);
