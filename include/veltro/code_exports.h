// The barcode and patch-code exports; their codes are written beside each definition.
#pragma once

#include <cstdint>

#include "veltro/nidata.h"

extern "C" {
int64_t BarcodeDetection(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
int64_t PatchCode(const void* pSrc, void** pDes, NIDATA* pNi, int64_t* plCreateType, int64_t* pStatus);
}
