// Luminance and colour differences of the sample images and the backing profiles:
// Y = (306 R + 601 G + 116 B) >> 10, Cb = (-172 R - 338 G + 510 B) >> 10,
// Cr = (512 R - 429 G - 82 B) >> 10, each from tables of 256 products so that no
// colour weight is multiplied per pixel. A gray pixel is its own Y with no colour.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/pixel_layout.h"

struct CdcYccTables {
    int32_t yR[256], yG[256], yB[256];
    int32_t cbR[256], cbG[256], cbB[256];
    int32_t crR[256], crG[256], crB[256];
    CdcPixelLayout px;

    explicit CdcYccTables(const CdcPixelLayout& layout) : px(layout)
    {
        for (int32_t v = 0; v < 256; ++v) {
            yR[v] = 306 * v, yG[v] = 601 * v, yB[v] = 116 * v;
            cbR[v] = -172 * v, cbG[v] = -338 * v, cbB[v] = 510 * v;
            crR[v] = 512 * v, crG[v] = -429 * v, crB[v] = -82 * v;
        }
    }
    bool gray() const { return px.channels == 1; }
    int32_t y(const uint8_t* p) const { return gray() ? p[0] : (yR[p[px.r]] + yG[p[px.g]] + yB[p[px.b]]) >> 10; }
    int32_t cb(const uint8_t* p) const { return gray() ? 0 : (cbR[p[px.r]] + cbG[p[px.g]] + cbB[p[px.b]]) >> 10; }
    int32_t cr(const uint8_t* p) const { return gray() ? 0 : (crR[p[px.r]] + crG[p[px.g]] + crB[p[px.b]]) >> 10; }
};

// floor(sqrt(k)) for k below 182 squared and 182 beyond: the chrominance magnitude.
// One table for the process, built on first use.
const uint8_t* cdcSqrtTable();
constexpr uint32_t kCdcSqrtTableSize = 33490;

inline uint8_t cdcChromaMagnitude(const uint8_t* sqrtTable, int32_t cb, int32_t cr)
{
    const uint32_t k = uint32_t(cb * cb + cr * cr);
    return k < kCdcSqrtTableSize ? sqrtTable[k] : 182;
}
