// What a carrier-sheet pattern recogniser reports, through caller pointers that may be
// absent, and how it is written back at the end of a pass.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/carrier_skew_frame.h"

struct CSOutputs {
    int32_t* IsCarrierSheet = nullptr;
    int32_t* IsCSInvert = nullptr;
    int32_t* CSLeftX = nullptr;
    int32_t* CSLeftY = nullptr;
    int32_t* CSRightX = nullptr;
    int32_t* CSRightY = nullptr;
    double* CSPtnHeight = nullptr;
};

// One pass's finding; all zero when nothing was recognised.
struct CSFound {
    int32_t isCarrierSheet = 0;
    int32_t isInvert = 0;
    int32_t leftX = 0, leftY = 0, rightX = 0, rightY = 0;
};

// Writes and logs the given outputs; the height only with result 1. A recognised sheet
// moves the engine's top border point onto the frame's top line.
void csWriteOutputs(const CSOutputs& out, const CSFound& found, int result, double ptnHeight,
                    const CarrierSkewFrame& frame, CDCInfo& info);
