// Book-scan correction: finds the binding line between the two pages of an opened book,
// evens out the paper's shading (mode bit 1) and, on request, straightens both pages
// and lays them out side by side or one above the other (mode bit 2).
// Colour modes as in the kit (2 gray, 4 RGB, 8 RGBX, 16 XRGB); results 0, -4001, -4003.
#pragma once

#include <cstdint>

#include "imagelib/utilkit/kit_geometry.h"

constexpr uint32_t kBSCShadow = 1;
constexpr uint32_t kBSCDewarp = 2;

// The result is W x H in desMode (shadow removal only), written into *destination when it
// holds a buffer (it may be the source for an in-place run in equal modes), else into a
// new AllocateMemory block stored there. With dewarping the result is always a new block
// of the dewarped size. No binding line: the input comes back unchanged, converted.
// The caller releases the result with FreeMemory.
int32_t bscBookScanCorrection(const uint8_t* source, int32_t width, int32_t height, int32_t srcMode,
                              int32_t desMode, int32_t xResolution, uint32_t processing,
                              uint8_t** destination, uint32_t* outWidth, uint32_t* outHeight);

// 0 with the line filled in, or -1 (line untouched) when no binding line is found; images
// narrower or lower than 128 pixels have none.
int32_t bscDetectBindingLine(const uint8_t* image, int32_t width, int32_t height, BSCLine* line);

// The line with the most of n (x, y) points within tolerance pixels; returns that support
// (0 and line untouched when no pair qualifies). Stops at the first majority.
int32_t bscConsensusLine(const int32_t* points, int32_t count, int64_t tolerance, BSCLine* line);

// 3 left of a steep line, 4 right of it; 1 above a flat line, 2 below; 0 on it.
int32_t bscSideOfLine(int32_t x, int32_t y, const BSCLine* line);
