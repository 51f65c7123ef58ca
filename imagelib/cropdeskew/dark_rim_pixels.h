// Pixel access along one eroded edge, shared by the rim's depth search and its repaint.
#pragma once

#include <algorithm>
#include <cstdint>

#include "imagelib/cropdeskew/dark_border_erosion.h"

struct DarkRimPixels {
    const DarkRimEdge& e;
    const DarkRimTone& t;

    bool gray() const { return e.channels == 1; }
    uint8_t* at(int32_t i, int32_t d) const
    {
        return e.image + int64_t(i) * e.stepAlong + int64_t(d) * e.depthDir * e.stepAcross;
    }
    // Colour byte c (0 R, 1 G, 2 B) of a pixel; gray pixels have one byte.
    uint8_t& channel(uint8_t* px, int c) const { return px[gray() ? 0 : e.order[c]]; }
    uint8_t value(const uint8_t* px, int c) const { return px[gray() ? 0 : e.order[c]]; }
    // (612 R + 1202 G + 233 B + 1024) >> 11; the byte itself for gray.
    int32_t luma(const uint8_t* px) const
    {
        if (gray()) return px[0];
        return (t.lumR[px[e.order[0]]] + t.lumG[px[e.order[1]]] + t.lumB[px[e.order[2]]] + 1024) >> 11;
    }
    int32_t lumaAt(int32_t i, int32_t d) const { return luma(at(i, d)); }
    int32_t clampPos(int32_t i) const { return std::clamp(i, 0, e.length - 1); }
};

// |a - b| + |b - c| + |c - a|
inline int32_t cdcChromaSpread(int32_t a, int32_t b, int32_t c)
{
    return std::abs(a - b) + std::abs(b - c) + std::abs(c - a);
}
