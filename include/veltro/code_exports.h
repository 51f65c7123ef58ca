// The barcode and patch-code exports; their codes are written beside each definition.
#pragma once

#include <cstdint>

#include "veltro/nidata.h"

extern "C" {
int64_t BarcodeDetection(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
// A created patch code goes into a new block for *pDes NULL (released with FreeMemory); a
// caller's block must hold Line rows of (Pixel x BitsPerPixel + 7) / 8 bytes. The page
// (*pDes == pSrc), a block of the library smaller than that and a block that holds or
// overlaps the page are refused with -4007 / -1018 and left as they are. A read neither
// reads nor writes *pDes. After a failure *pDes is as given.
int64_t PatchCode(const void* pSrc, void** pDes, NIDATA* pNi, int64_t* plCreateType, int64_t* pStatus);
}
