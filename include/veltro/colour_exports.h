// The colour exports: colour keep and drop-out, gray quality and the background
// process; their codes are written beside each definition. *pDes is the caller's buffer,
// large enough for the output; BackgroundProcess and the automatic drop-out of
// AdvColorDrop2 also take a NULL *pDes and allocate. A Group 4 output replaces *pDes with
// a new block and releases the one given, which must then be a block the library handed
// out (released with FreeMemory).
#pragma once

#include <cstdint>

#include "veltro/nidata.h"

extern "C" {
int64_t AdvColorKeep(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
int64_t AdvColorDrop(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
int64_t AdvColorDrop2(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
int64_t GrayQuality(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
int64_t BackgroundProcess(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
}
