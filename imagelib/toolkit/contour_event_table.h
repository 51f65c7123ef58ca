// The event table of the contour extractor: for each 3x3 neighbourhood of a foreground
// pixel, the chain actions to run in order up to the first 7.
#pragma once

#include <cstdint>

enum ZRContourEvent : int32_t {
    kZrAddLeft = 0,       // (x - 1, y) to the current chain (see the scan for what precedes it)
    kZrAddUpLeft = 1,     // step back a chain, add (x - 1, y - 1)
    kZrAddUp = 2,         // step back a chain, add (x, y - 1)
    kZrAddUpRight = 3,    // step back a chain, add (x + 1, y - 1)
    kZrOpenOuter = 4,
    kZrOpenHole = 5,
    kZrJoin = 6,          // join the current chain and the next at (x, y)
    kZrEndOfEvents = 7,
};

// Row index: above x 64 + own row x 8 + below, each three pixels with left 4, middle 2,
// right 1.
const int32_t* zrContourEventRow(uint32_t neighbourhood);
