// The orientation engine: the direction in whole degrees in which the text of a page reads.
#pragma once
#include <cstdint>

#include "imagelib/orientation/region_windows.h"

// Engine mode bits.
enum : uint32_t {
    kAOExhaustive = 1,
    kAOSearchArea = 2,
    kAOExclusionArea = 4,
    kAOBandSweep = 8,
};

// 0 with the degree (0..359, -1 without evidence), or -4001 with degree 0.
long AOP_Main(const void* pSrc, int32_t width, int32_t height, int32_t resolution, int32_t kind,
              int32_t bytesPerLine, int32_t reserved, uint32_t mode, AORect search, AORect exclusion,
              double* degree);
