// The two-side merge export: front (pSrc) and rear (pSrc2) of one duplex sheet, both
// described by pNi, merged into one image in *pDes. *pDes must be NULL: the merged image
// is a new block (released with FreeMemory); a caller's block is refused.
#pragma once

#include <cstdint>

#include "veltro/nidata.h"

extern "C" int64_t Merge2Side(const void* pSrc, void** pDes, NIDATA* pNi, const void* pSrc2, int64_t* pStatus);
