// Margin fill: paints the four page margins (OutImage.Edge) with the background colour.
#pragma once

#include <cstdint>

#include "veltro/nidata.h"

// Copies the page into `dst` when it is another buffer (Line x BytesPerLine bytes), then
// fills Edge.Top and Edge.Bottom rows whole and Edge.Left and Edge.Right pixels at both
// ends of the rows between, each clamped to the page; the right band ends at the end of
// the stored row. 1, 8 and 24 bits a pixel; other depths are only copied. Returns 0,
// or -4001 with *pStatus -1013 without a destination.
int64_t EdgeCleanupFill(const uint8_t* src, uint8_t* dst, NIDATA* pNi, int64_t* pStatus);
