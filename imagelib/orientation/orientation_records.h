// Records the orientation engine shares between its window tracing and its recognisers.
#pragma once
#include <cstdint>

// A traced contour of a 600 x 600 window bitmap; points are int32 x, y pairs.
struct AOContour {
    int32_t* points;
    int32_t count;
    int32_t left, right, top, bottom;
    int32_t centreX, centreY;
    int32_t width, height;
};

// One glyph candidate of a window: its outer contour and the inner contours in its box.
struct AOGlyph {
    AOContour* contour;
    int64_t reserved;
    int32_t holes;
    int32_t width, height;
    int32_t left, right, top, bottom;
    int32_t centreX, centreY;
};

constexpr int kAOHistogramBins = 360;
