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
// *pExtra: the capacity of the caller's CropAngleItem array in *pDes, which must hold
// that many items; the page or a block of the library smaller than that -4007 / -1018.
int64_t DeskewCropOnlyDetectAngle(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
// Feeder pages: *pDes as DeskewCrop takes it (deskew_crop_exports.h). Flatbed pages:
// *pDes is NULL or a block of the library, which is grown to hold the first document
// once the page has been read; anything else (the page included) -4007 / -1018.
int64_t SwitchBackground(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
// The outputs wait for GetMultipleImage; pDes is neither read nor written.
int64_t MultiStream(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
// *pDes NULL or a block the library handed out, which is grown (a MultiStream output) or
// released (a stored document) once the output is made; anything else -4007 / -1018,
// untouched.
int64_t GetMultipleImage(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
}
