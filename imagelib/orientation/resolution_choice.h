// The automatic resolution choice: 200 dpi for pages of 157 mm or taller, else 300 dpi,
// delivered resized as colour, gray or black-and-white.
#pragma once
#include <cstdint>

#include "veltro/nidata.h"

constexpr int32_t kArNoMemory = -4001;
constexpr int32_t kArNotCovered = -4002;

// The chosen dpi of a page of `lines` rows scanned at `resolution`.
int32_t ArChosenResolution(int32_t lines, int32_t resolution);

// 0, -4001, -4002 (colour asked of an 8-bit page: copied unchanged at 300 dpi; or a mode and
// depth the choice does not cover, no image), or the code of the resize or conversion.
// *pDst may be null (the output is allocated) or the caller's large-enough block.
int32_t ArPickResolution(const uint8_t* src, int32_t width, int32_t lines, int32_t resolution, int32_t bitsPerPixel,
                         int32_t unused, uint8_t** pDst, uint32_t* outWidth, uint32_t* outLines, int32_t outMode,
                         NIDATA* ni, int64_t* chosen);
