// The clean-up exports: filter, form lines and punch holes; their codes are written
// beside each definition. The dot-removal export of the same family (veltro.map) is
// declared at its definition only; its *pDes is NULL (the result is a new block,
// released with FreeMemory) or pSrc (the result replaces the page in its own rows), and
// any other block is refused.
#pragma once

#include <cstdint>

#include "veltro/nidata.h"

extern "C" {
int64_t DoFilter(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
// FormLinesRemoval and PunchHoleRemoval: *pDes NULL receives the cleaned page in a new
// block (released with FreeMemory); a caller's block must hold the page's Line rows at
// the tight stride ((Pixel + 7) / 8 bytes for form lines, Pixel x BitsPerPixel / 8 for
// punch holes).
int64_t FormLinesRemoval(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
int64_t PunchHoleRemoval(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
}
