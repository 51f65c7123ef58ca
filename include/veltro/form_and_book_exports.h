// The continuous-form and book-scan exports; their codes are written beside each
// definition.
#pragma once

#include <cstdint>

#include "veltro/nidata.h"

extern "C" {
// With pDes, *pDes must be NULL: a finished page is a new block (released with
// FreeMemory); a caller's block is refused.
int64_t ContFormPaper(const void* pSrc, void** pDes, NIDATA* pNi, int64_t* plDoGetImage, int64_t* pStatus,
                      int64_t lFinished, float fPaperLength, int64_t lHolesNum, float fOverlappedT,
                      float fOverlappedB);
// *pDes must be NULL: the corrected page is a new block (released with FreeMemory); a
// caller's block is refused with -4007 / -1018.
int64_t BookScanCorrection(const void* pSrc, void** pDes, NIDATA* pNi, void* pUnused, int64_t* pStatus);
}
