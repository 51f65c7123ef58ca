// The request record of BarcodeDetection: 24 bytes, int32 each.
#pragma once

#include <cstdint>

struct BarcodeParam {
    int32_t X;      // left edge of the search region, pixels
    int32_t Y;      // top edge
    int32_t Pixel;  // width; -1 searches without a size check
    int32_t Line;   // height; -1 likewise
    int32_t Type;   // kind of barcode wanted
    int32_t Param;  // passed through to the recogniser
};
static_assert(sizeof(BarcodeParam) == 24, "BarcodeParam is 24 bytes");
