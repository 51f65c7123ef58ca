// The page analysis exports: blank page, colour, orientation and resolution of a page;
// their codes are written beside each definition.
#pragma once

#include <cstdint>

#include "veltro/nidata.h"

extern "C" {
int64_t BlankPageDetection(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
int64_t AutoColorDetection(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
int64_t AutoOrientation(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
int64_t AutoResolution(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
}
