// The colour exports: colour keep and drop-out, gray quality and the background process.
// *pDes is the caller's buffer, large
// enough for the output: Pixel x Line bytes for a gray output (GrayQuality's always),
// Line rows of BW.BytesPerLine bytes for a 1-bit one (Pixel / 8 when that is 0 with
// BW.Mode 1). BackgroundProcess and the automatic drop-out of AdvColorDrop2 also take a
// NULL *pDes and allocate; the drop-out's 1-bit rows are Pixel / 8 bytes, and a caller's
// block under a shorter BW.BytesPerLine is refused. A Group 4 output replaces *pDes with
// a new block and releases the one given, which must then be a block the library handed
// out (released with FreeMemory): any other block is refused with SS_ILLEGALINPUTBUFFER /
// ERR_ILLEGALINPUTBUFFER and left as it is, and so is pSrc. A block of the library too
// small for the output is refused the same way, and so is a block that holds the page.
// Without Group 4 the output may go over the page itself (*pDes == pSrc) where its rows
// hold it: from the buffer's start, byte for byte the output of a new block, wherever the
// region (x, y) sits. A failed call leaves *pDes as it was given. BackgroundProcess: a
// caller's block holds Line rows at the page's own stride (BytesPerLine, at least a row
// of pixels); a block of the library smaller than that, or one that holds or overlaps the
// page, is refused with SS_ILLEGALINPUTBUFFER / ERR_ILLEGALINPUTBUFFER.
// Their codes (message / status), beside those of every export (result_codes.h):
//   SS_BITSUNSUPPORTED / ERR_NULLDESCRIPTOR         pNi NULL
//   SS_ILLEGALINPUTBUFFER / ERR_ILLEGALINPUTBUFFER  pSrc or pDes NULL, *pDes NULL where
//                                                   it must be given, a block refused as
//                                                   above
//   SS_BITSUNSUPPORTED / ERR_BADVALUE               AdvColorKeep, AdvColorDrop,
//                                                   AdvColorDrop2: ScanMode below 4
//   SS_BITSUNSUPPORTED / ERR_BADSCANMODE            GrayQuality, BackgroundProcess:
//                                                   ScanMode 0 or black and white
//   SS_BITSUNSUPPORTED / ERR_BITSUNSUPPORTED        a depth the export does not take
//                                                   (AdvColorKeep, AdvColorDrop: 24 bits;
//                                                   AdvColorDrop2: 24 or 32; GrayQuality:
//                                                   8 or 24), or a record that contradicts
//                                                   itself
//   SS_BITSUNSUPPORTED / ERR_ILLEGALDATA            an empty region
//   SS_NOTSUPPORT / ERR_NOTSUPPORT                  AdvColorDrop2: an OutMode other than 1
//                                                   or 2, or a drop-out mode it has not;
//                                                   GrayQuality: a colour drop
//                                                   (ColorFilter 4) with no gray asked; a
//                                                   Group 4 code longer than the size bytes
//   SS_PROCESSFAIL / ERR_PROCESSFAIL                the drop-out found nothing but
//                                                   background, or its engine failed a step
//   SS_BITSUNSUPPORTED / ERR_BADVALUE ... ERR_ILLEGALINPUTBUFFER  a status the colour
//                                                   engines or their resampler refuse with
//   SS_SUCCESS / ERR_SPECIALRESULT                  BackgroundProcess: the engine's special
//                                                   result
//   and their engines' answers (result_codes.h).
#pragma once

#include "veltro/c_interface.h"

#include "veltro/nidata.h"
#include "veltro/result_codes.h"

#ifdef __cplusplus
extern "C" {
#endif
int64_t AdvColorKeep(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
int64_t AdvColorDrop(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
int64_t AdvColorDrop2(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
int64_t GrayQuality(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
int64_t BackgroundProcess(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
#ifdef __cplusplus
}
#endif
