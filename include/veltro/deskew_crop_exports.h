// The crop and deskew exports that the JPEG crop jobs call by name. In the image library
// they are the crop and deskew engines' exports; in the driver library, stand-ins that
// pass the page through
// (crop_passthrough_exports.inc, crop_cont_passthrough_exports.inc).
#pragma once

#include "veltro/doc_info.h"
#include "veltro/nidata.h"

#include <cstdint>

// pExtra of DeskewCrop and pDocInfo of DeskewCropCont: an optional DocInfo.
extern "C" {
// *pDes must be NULL (-4007 / -1018 otherwise, before any work). Flatbed pages: it
// receives the first document, a block of the library. Feeder pages: as
// GetDeskewCropContImage.
int64_t DeskewCrop(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
int64_t DeskewCropCont(const void* pSrc, void** pDes, NIDATA* pNi, void* pDocInfo, int64_t* pStatus,
                       int64_t* plSrcRequestLines);
// *pDes must be NULL: it receives the side's image, a block of the library that the
// caller frees with FreeMemory; another *pDes is refused with -4007 / -1018.
int64_t GetDeskewCropContImage(const void* pSrc, void** pDes, NIDATA* pNi, const void* pSrcRequest,
                               int64_t* pStatus, int64_t lSrcRequestLines);
// With the cut-out or the edge clean (bits 0x04, 0x02) *pDes must be NULL, and receives
// a block of the library, or pSrc, worked over in place when the output's pixels are no
// wider than the page's; anything else is refused with -4007 / -1018. The margin fill
// alone (0x01) writes into *pDes: pSrc, or a caller's block of Line rows of the page's
// stride (BytesPerLine, or the tight row when 0).
int64_t EdgeCleanup(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
}
