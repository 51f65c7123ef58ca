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
// Flatbed pages: *pDes must be NULL; it receives the first document, a block of the
// library. Feeder pages: as GetDeskewCropContImage.
int64_t DeskewCrop(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
int64_t DeskewCropCont(const void* pSrc, void** pDes, NIDATA* pNi, void* pDocInfo, int64_t* pStatus,
                       int64_t* plSrcRequestLines);
int64_t GetDeskewCropContImage(const void* pSrc, void** pDes, NIDATA* pNi, const void* pSrcRequest,
                               int64_t* pStatus, int64_t lSrcRequestLines);
int64_t EdgeCleanup(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
}
