// The sheet's four edges placed in the source image. The border searches work on the
// 100-dpi sample, where one step is 2 to 6 source pixels at 200 to 600 dpi: a border
// found there can sit a step inside the sheet (its content cut) or outside it (a line of
// backing kept; around a sheet on a white backing, its cast shadow). Across each border,
// near where the search put it, the source's luminance profile shows where the paper
// starts; the median over stretches of the border's middle gives the edge to a pixel.
// The angle is not touched.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/pixel_layout.h"

struct BorderSource {
    const uint8_t* pixels = nullptr;
    CdcPixelLayout layout;
    int32_t width = 0, height = 0, bytesPerLine = 0;
};

// A bit per border, as the border steps name them.
enum : int { kBorderTop = 1, kBorderLeft = 2, kBorderRight = 4, kBorderBottom = 8 };

// The four borders in source pixels as the deskewed frame's lines: top and bottom are
// rows of that frame, left and right columns; ends exclusive, as the output takes them.
struct BorderLines {
    double top = 0, left = 0, right = 0, bottom = 0;
};

// Moves each border of `lines` onto the sheet's edge when the source shows it within
// `reach` source pixels; the paper there is at least `hold` pixels deep. A border without
// a clear edge stays. Each border is profiled a second time about the whole pixel of the
// edge first found, so the result does not follow where the searches stopped.
// `angleDegrees` is the engine's skew angle (positive when the top rises to the right).
// Returns a bit per border moved (kBorderTop ... kBorderBottom).
int cdcRefineBorderLines(const BorderSource& source, double angleDegrees, double reach, double hold,
                         BorderLines* lines);
