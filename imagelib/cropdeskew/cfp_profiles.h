// The continuous-form cutter's one-dimensional profiles over a rectangle of an 8-bit
// image (1, 3 or 4 bytes a pixel): bright pixels per line and column, edge pixels per
// line, and the longest dark sprocket-hole chord per line. The builders add to the
// entries (the caller clears them) and return 1, or -2 for wrong parameters.
#pragma once

#include <cstdint>

// The image a profile reads: data is the rectangle's first pixel.
struct CfpRect {
    const uint8_t* data;
    int depth, channels, sequence, width, height, bytesPerLine;
};

// Luminance of at least 64 is bright; either profile may be NULL, not both.
int cfpPositionHistogram(const CfpRect& rect, int* columnProfile, int* lineProfile);

struct CfpEdgeParams {
    int paperThreshold, inset, distance, luminanceStep, channelStep;
};
// Reads up to `distance` pixels beyond the rectangle on both sides.
int cfpEdgeHistogram(const CfpRect& rect, const CfpEdgeParams& params, int* lineProfile);

struct CfpHoleParams {
    int direction, scanLength, paperThreshold, darkThreshold, neutralTolerance, minRun, maxRun;
};
// rect.data is the pixel the scan starts from: the first for direction +1, the last for
// -1. The scan may run scanLength pixels past the paper start.
int cfpHolesHistogram(const CfpRect& rect, const CfpHoleParams& params, int* lineProfile);
