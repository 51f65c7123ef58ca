// lThreshold, the adaptive binarisation export; its codes are written beside the
// definition.
#pragma once

#include <cstdint>

#include "veltro/nidata.h"

extern "C" int64_t lThreshold(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
