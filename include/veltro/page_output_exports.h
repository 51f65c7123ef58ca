// The whole-page exports beside DeskewCrop and EdgeCleanup (deskew_crop_exports.h): angle
// detection, background switch, MultiStream and GetMultipleImage.
// Their codes (message / status), beside those of every export (result_codes.h):
//   SS_BITSUNSUPPORTED / ERR_NULLDESCRIPTOR         pNi NULL (DeskewCropOnlyDetectAngle:
//                                                   ERR_ILLEGALDATA)
//   SS_ILLEGALINPUTBUFFER / ERR_ILLEGALINPUTBUFFER  pSrc NULL; pDes NULL where it is read;
//                                                   DeskewCropOnlyDetectAngle: a capacity
//                                                   below 1; a block refused as below
//   SS_BITSUNSUPPORTED / ERR_BADSCANMODE            ScanMode 0 or black and white
//                                                   (DeskewCropOnlyDetectAngle,
//                                                   SwitchBackground)
//   SS_BITSUNSUPPORTED / ERR_NODATA                 MultiStream: ScanMode 0 or black and
//                                                   white; GetMultipleImage: no output of
//                                                   the kind OutMode asks
//   SS_BITSUNSUPPORTED / ERR_BITSUNSUPPORTED        a depth the export does not take
//                                                   (MultiStream: 8 or 24 bits; flatbed
//                                                   pages: the mode's), a record that
//                                                   contradicts itself
//   SS_BITSUNSUPPORTED / ERR_ILLEGALDATA            an empty region; MultiStream: a 1-bit
//                                                   output row it cannot state
//   SS_NOTSUPPORT / ERR_ILLEGALDATA                 a feeder ScanType other than 1, 2 or 3;
//                                                   flatbed pages: a backing of 128 or more
//   SS_NOTSUPPORT / ERR_BADSCANMODE                 flatbed pages: a page the engine does
//                                                   not handle
//   SS_ILLEGALDATA / ERR_NODATA                     GetMultipleImage: nothing waiting
//   SS_PROCESSFAIL / ERR_PROCESSFAIL                MultiStream: a conversion or coding of
//                                                   an output failed (the converter's
//                                                   message with this status)
//   SS_SUCCESS / ERR_MULTIIMAGE                     DeskewCropOnlyDetectAngle: not every
//                                                   document fitted the array
//   on success DeskewCropOnlyDetectAngle, MultiStream and GetMultipleImage put a count
//   in the status (items written, outputs or documents waiting), as SwitchBackground and
//   a flatbed DeskewCrop do; SwitchBackground's feeder pages answer as DeskewCrop's
//   (deskew_crop_exports.h); and their engines' answers (result_codes.h).
#pragma once

#include "veltro/c_interface.h"

#include "veltro/nidata.h"
#include "veltro/result_codes.h"

// One element of the caller's array of DeskewCropOnlyDetectAngle.
typedef struct CropAngleItem {
    int64_t Index;    // 0-based number of the document
    int64_t Width;    // straightened, cropped size in pixels
    int64_t Height;
    int64_t OriginX;  // the document's origin corner in the source, pixels
    int64_t OriginY;
    int64_t Angle;    // skew in 1/128 degree, truncated toward zero
} CropAngleItem;

#ifdef __cplusplus
extern "C" {
#endif
// *pExtra: the capacity of the caller's CropAngleItem array in *pDes, which must hold
// that many items; NULL, the page, a block of the library smaller than that or a block
// that holds the page SS_ILLEGALINPUTBUFFER / ERR_ILLEGALINPUTBUFFER.
int64_t DeskewCropOnlyDetectAngle(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
// Feeder pages: *pDes as DeskewCrop takes it (deskew_crop_exports.h). Flatbed pages:
// *pDes is NULL or a block the library handed out, which is not written: the first
// document comes in a new block (released with FreeMemory) and the block given is
// released once the call has succeeded; anything else (the page included)
// SS_ILLEGALINPUTBUFFER / ERR_ILLEGALINPUTBUFFER.
int64_t SwitchBackground(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
// The outputs wait for GetMultipleImage; pDes is neither read nor written. A page it
// takes drops whatever waited (an earlier call's outputs, a flatbed page's documents);
// after a failure nothing waits. Every TerminateLib drops the outputs, whichever of the
// library's users calls it.
int64_t MultiStream(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
// Hands out, one a call, what the last page left: MultiStream's outputs or the documents
// of a flatbed DeskewCrop (each such page, and a flatbed DeskewCropOnlyDetectAngle, drops
// what an earlier one left; every TerminateLib drops MultiStream's outputs, the last the
// documents too). Nothing waiting: SS_ILLEGALDATA / ERR_NODATA. *pDes NULL or a block the
// library handed out, which is not written: the output comes in a new block (released
// with FreeMemory) and the block given is released once the call has succeeded; anything
// else (the page included) SS_ILLEGALINPUTBUFFER / ERR_ILLEGALINPUTBUFFER, untouched.
// After a failure *pDes is as given and the output still waits.
int64_t GetMultipleImage(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
#ifdef __cplusplus
}
#endif
