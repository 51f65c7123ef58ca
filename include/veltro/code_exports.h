// The barcode and patch-code exports; their codes are written beside each definition.
#pragma once

#include "veltro/c_interface.h"

#include "veltro/nidata.h"
#include "veltro/result_codes.h"

#ifdef __cplusplus
extern "C" {
#endif
// *pDes is NULL or a result list the library handed out; any other block, the page among
// them, is refused with SS_ILLEGALINPUTBUFFER / ERR_ILLEGALINPUTBUFFER. An answer comes
// as a new list (the one given released); with no answer, or after a failure, *pDes is as
// given.
int64_t BarcodeDetection(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
// A created patch code goes into a new block for *pDes NULL (released with FreeMemory); a
// caller's block must hold Line rows of (Pixel x BitsPerPixel + 7) / 8 bytes. The page
// (*pDes == pSrc), a block of the library smaller than that and a block that holds or
// overlaps the page are refused with SS_ILLEGALINPUTBUFFER / ERR_ILLEGALINPUTBUFFER and
// left as they are. A read neither reads nor writes *pDes. After a failure *pDes is as
// given.
int64_t PatchCode(const void* pSrc, void** pDes, NIDATA* pNi, int64_t* plCreateType, int64_t* pStatus);
#ifdef __cplusplus
}
#endif
