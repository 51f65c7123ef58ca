// How the JPEG crop behaves in the library that carries it. The image library crops;
// the driver library, which compiles the same code in, sets the driver's mode once at
// start: pages pass through uncropped, a crop call without a record releases nothing,
// and the strip-wise raster output tries smaller buffers.
#pragma once

#include <cstdint>

struct CropMode {
    bool passThrough;             // AutoCrop, Rotate and EdgeCleanup held at 0 during a call
    uint64_t firstOutputLimit;    // largest first raster output buffer; 0 for no limit
    int32_t retryLines;           // lines a retry takes off a strip whose buffer failed
    bool warnShortenedStrip;
};

const CropMode& jpgKZCropMode();
void jpgKZSetDriverCropMode(bool driver);
