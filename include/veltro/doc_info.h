// DocInfo: the caller's optional record of the crop and deskew exports (DeskewCrop,
// DeskewCropCont, GetMultipleImage, the JPEG crop exports' pExtra). The image library,
// its exports and the driver's copies share this one declaration; a call writes its
// fields and nothing behind them, since callers hand in exactly this record.
#pragma once

#include "veltro/c_interface.h"

typedef struct DocInfo {
    float SkewedAngle;       // skew angle of the document, degrees
    int16_t BadPixelsCount;  // bad pixel columns found on this side, never negative
} DocInfo;

// Callers lay out DocInfo with natural alignment.
VELTRO_LAYOUT_CHECK(DocInfo_is_8_bytes, sizeof(DocInfo) == 8);
