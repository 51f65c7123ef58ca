// The colour exports: colour keep and drop-out, gray quality and the background
// process; their codes are written beside each definition.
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
