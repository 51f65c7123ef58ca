// The JPEG crop exports: a page handed over as JFIF or raster strips, collected in a
// crop job (the job id travels in OutImage.InternalUse), cropped and deskewed, and
// handed back as JFIF or raster, whole or strip by strip (status -1036 while strips
// remain). Calls with pSrc only add a strip; a call with pDes closes the input and
// returns output; a call with neither releases the page's job; a NULL pNi releases
// every crop job. Buffers handed out are released with FreeMemory. On a call with pDes,
// *pDes may be:
//  - NULL: the output is a new block of the library;
//  - a block the library handed out (an earlier output): the output is written into it
//    when it holds it; a smaller one is refused (-4007 / -1018) and left unwritten;
//  - pSrc: the output is written over the page when the page's rows (y + Line rows of
//    BytesPerLine; a JFIF page's ulSrcJFIFSize bytes) hold it, else it is handed out in
//    a new block and the page is left as it was;
//  - anything else is refused (-4007 / -1018) and left as it was: the size of the
//    output is known only once the page is cropped, so no caller's block is written.
// A raster output has packed rows (ImageWidth pixels each); a JFIF output holds
// *pulDesJFIFSize bytes. A failed call leaves *pDes as the caller gave it.
#pragma once

#include <cstdint>

#include "veltro/nidata.h"

extern "C" {
int64_t JpegCropEx(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, uint64_t* pulDesJFIFSize,
                   int64_t* pStatus, uint64_t ulSrcJFIFSize, int64_t* plDesStripHeight);
int64_t JpegCropContEx(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, uint64_t* pulDesJFIFSize,
                       int64_t* pStatus, uint64_t ulSrcJFIFSize, const void* pSrcRequest,
                       uint64_t ulSrcRequestJFIFSize, int64_t lSrcRequestLines, int64_t* plDesStripHeight);
// JpegCropEx and JpegCropContEx without a DocInfo.
int64_t JpegCrop(const void* pSrc, void** pDes, NIDATA* pNi, uint64_t* pulDesJFIFSize, int64_t* pStatus,
                 uint64_t ulSrcJFIFSize, int64_t* plDesStripHeight);
int64_t JpegCropCont(const void* pSrc, void** pDes, NIDATA* pNi, uint64_t* pulDesJFIFSize, int64_t* pStatus,
                     uint64_t ulSrcJFIFSize, const void* pSrcRequest, uint64_t ulSrcRequestJFIFSize,
                     int64_t lSrcRequestLines, int64_t* plDesStripHeight);
}
