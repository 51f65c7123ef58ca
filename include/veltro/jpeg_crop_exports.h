// The JPEG crop exports: a page handed over as JFIF or raster strips, collected in a
// crop job (the job id travels in OutImage.InternalUse), cropped and deskewed, and
// handed back as JFIF or raster, whole or strip by strip (status -1036 while strips
// remain). Calls with pSrc only add a strip; a call with pDes closes the input and
// returns output; a call with neither releases the page's job; a NULL pNi releases
// every crop job. Buffers handed out are released with FreeMemory. On a call with pDes,
// *pDes is NULL (the output is a new block of the library) or pSrc (a raw page cropped
// in place); anything else is refused (-4007 / -1018) and left as it was.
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
