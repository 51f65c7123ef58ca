// The barcode and patch-code exports.
// Their codes (message / status), beside those of every export (result_codes.h):
//   SS_BITSUNSUPPORTED / ERR_NULLDESCRIPTOR         pNi NULL; BarcodeDetection: pExtra
//                                                   NULL, pStatus NULL (the message alone)
//   SS_ILLEGALINPUTBUFFER / ERR_ILLEGALINPUTBUFFER  pSrc or pDes NULL (PatchCode: pSrc
//                                                   for a read, pDes to create), a block
//                                                   refused as below
//   SS_BITSUNSUPPORTED / ERR_ILLEGALDATA            BarcodeDetection: a search area larger
//                                                   than the page (-1 is taken)
//   SS_NOTSUPPORT / ERR_BADSCANMODE                 PatchCode: a mode or depth the reader
//                                                   or creator does not take
//   SS_SUCCESS / ERR_PATCHCODE_FIRST ... ERR_PATCHCODE_LAST  PatchCode read: the sheet type
//                                                   found (ERR_NONE for none)
//   SS_SUCCESS / ERR_SPECIALRESULT                  PatchCode read: a page too small to
//                                                   carry a code
//   the patch-code engine's and the barcode front end's answers (result_codes.h); a
//   barcode search also SS_ILLEGALDATA / ERR_ILLEGALDATA for results it cannot list.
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
