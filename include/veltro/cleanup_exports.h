// The clean-up exports: filter, form lines and punch holes; their codes are written
// beside each definition. The dot-removal export of the same family (veltro.map) is
// declared at its definition only; its *pDes is NULL (the result is a new block,
// released with FreeMemory), a block the library handed out (grown or reused for the
// result) or pSrc (the result replaces the page in its own rows), and any other block
// is refused.
#pragma once

#include <cstdint>

#include "veltro/nidata.h"

extern "C" {
int64_t DoFilter(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
// FormLinesRemoval and PunchHoleRemoval: *pDes NULL receives the cleaned page in a new
// block (released with FreeMemory); a caller's block must hold the page's Line rows:
// form lines at the page's own stride (BytesPerLine, or (Pixel + 7) / 8 bytes when it is
// 0), the bits and bytes past the width paper; punch holes at Pixel x BitsPerPixel / 8.
// A block of the library smaller than that is refused.
int64_t FormLinesRemoval(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
int64_t PunchHoleRemoval(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
}
