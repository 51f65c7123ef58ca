// Margin fill: paints the four page margins (OutImage.Edge) with the background colour.
#pragma once

#include <cstdint>

#include "veltro/nidata.h"

// Copies the page into `dst` (Line rows of BytesPerLine bytes; the source's rows are
// srcStride apart, 0: BytesPerLine), then fills Edge.Top and Edge.Bottom rows whole and
// Edge.Left and Edge.Right pixels at both ends of the rows between, each clamped to the
// page; the right band ends at the image's last pixel, and the bytes of a row past it are
// cleared. 1, 8 and 24 bits a pixel; other depths are only copied. A 1-bit page's
// BytesPerLine goes to OutImage.BW.BytesPerLine where that 16-bit field holds it.
// Returns 0, or -4001 with *pStatus -1013 without a destination.
int64_t EdgeCleanupFill(const uint8_t* src, uint8_t* dst, NIDATA* pNi, int64_t* pStatus, uint64_t srcStride = 0);
