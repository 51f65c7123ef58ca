// The whole-page exports beside DeskewCrop and EdgeCleanup (deskew_crop_exports.h): angle
// detection, background switch, MultiStream and GetMultipleImage.
#pragma once

#include <cstdint>

#include "veltro/nidata.h"

// One element of the caller's array of DeskewCropOnlyDetectAngle.
struct CropAngleItem {
    int64_t Index;    // 0-based number of the document
    int64_t Width;    // straightened, cropped size in pixels
    int64_t Height;
    int64_t OriginX;  // the document's origin corner in the source, pixels
    int64_t OriginY;
    int64_t Angle;    // skew in 1/128 degree, truncated toward zero
};

extern "C" {
int64_t DeskewCropOnlyDetectAngle(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
// Feeder pages: *pDes must be NULL and receives a block of the library. Flatbed pages:
// *pDes is NULL or a block of the library, which is grown to hold the first document.
int64_t SwitchBackground(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
int64_t MultiStream(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
int64_t GetMultipleImage(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
}
