// The background raster a device keeps: a few lines of the scanner's backing plate in
// the application's format, read before a feeder scan (driver/job/background_capture.h).
#pragma once

#include "qv/qv_types.h"

// The raster a device keeps between jobs; its scanner object holds it, so it lives as
// long as the device's job context.
struct CBackgroundRaster {
    BYTE* pBackgroundFront;  // new[]: the front side's bytes, then (duplex) the rear side's
    BYTE* pBackgroundRear;   // into pBackgroundFront for a duplex request; null otherwise
    DWORD dwBackgroundSize;  // bytes of one side: application bytes per line x lines
    DWORD dwBackgroundPixels;  // application PixelNum of the raster
    DWORD dwBackgroundState;   // 1: the last read failed and the raster is zeros
};

constexpr WORD kBackgroundRasterDataType = 0x9B;
