// lThreshold, the adaptive binarisation export; its codes are written beside the
// definition. *pDes is the caller's buffer of the 1-bit rows (it may be pSrc); a Group 4
// output (BW.Compression 1 or 2) releases it for a block holding the code, so it must
// then be a block the library handed out, and any other is refused with -4007 / -1018.
#pragma once

#include <cstdint>

#include "veltro/nidata.h"

extern "C" int64_t lThreshold(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
