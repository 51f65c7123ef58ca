// Edge points of a form-line object: up to n evenly spaced samples of one side.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/records.h"

enum : int32_t {
    kFlrSideBottom = 1,
    kFlrSideTop = 2,
    kFlrSideRight = 4,
    kFlrSideLeft = 8,
};

// Sides 1 and 2 sample columns and keep the lowest (1) or highest (2) label pixel in
// each, sides 4 and 8 rows and the rightmost (4) or leftmost (8). The far row or column
// of the box is never examined. points holds at least n entries; rows, dpi and capacity
// are not read. 0, or -4 for another side.
ZRResult flrSampleEdgePoints(const uint8_t* pixels, int32_t rowStep, int32_t rows, uint16_t dpi,
                             int32_t iLeft, int32_t iRight, int32_t iTop, int32_t iBottom,
                             uint8_t label, int32_t n, ZRPoint* points, int32_t capacity,
                             int32_t* count, int32_t side);
