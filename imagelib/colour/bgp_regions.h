// Mask and colour-table steps of the background module and its two writers.
#pragma once

#include <cstdint>

#include "imagelib/colour/bgp_detect.h"

// The colours largest first into out[0..], R, G, B recomputed from L, C1, C2.
int32_t bgpSetColor(int32_t count, int32_t* countOut, int32_t maximum, const BGPColorInfo* table,
                    BGPColorInfo* out);

// Colour numbers of the reduced mask into the non-zero pixels of the ROI mask.
int32_t bgpMarkROIColor(int32_t count, const BgpPlane& reduced, uint8_t* roi, int32_t width, int32_t height,
                        int32_t roiStride, int32_t xRes);

struct BgpPadding {
    int32_t mode, removeAll;
    bool merge, brightness, pad;
    int32_t fill[3];
    int32_t groupLimit;
    int32_t areaLimits[3], levelSteps[3];
};

// Replacement colours and the background level; may delete and renumber colours and
// rewrite the reduced mask. Count and level are written back in any case.
int32_t bgpSetPaddingColor(const BgpPadding& p, int32_t* count, BGPColorInfo* table, int32_t* level,
                           const BgpPlane& reduced);

int32_t bgpPatternErosion(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t srcStride,
                          int32_t dstStride, uint8_t outside, uint8_t region, int32_t iterations);

// Pixels next to a `value` pixel (4-neighbours, edges repeated) become `value`.
int32_t bgpMaskDilation(uint8_t* mask, int32_t width, int32_t height, int32_t stride, uint8_t value);

// Clears candidates whose page colour is not of the kind `mode` asks (3 all, 4..6 a
// leading channel, 7 chromatic, 8 brighter than `range` somewhere).
int32_t bgpCheckImageCOI(const BgpImage& page, int32_t bits, const BgpPlane& mask, int32_t mode, uint8_t cleared,
                         uint8_t fill, int32_t range);

struct BgpSnapTolerances {
    int32_t inner[3], margin[3];
};

struct BgpSnapSettings {
    float snapFactor;
    int32_t chromaLimit, neutralLimit, backgroundLevel;
    BgpSnapTolerances tol;
    int32_t distanceBase, ratioBase;
};

// Background pixels close to a detected colour take its replacement colour; other
// background pixels are left as the destination holds them, non-background pixels take
// the source. `work` is the work image (res in xRes), `mask` the candidate mask.
int32_t bgpColorSnap(int32_t count, const BGPColorInfo* table, const BgpImage& src, uint8_t* dst, int32_t dstStride,
                     const BgpImage& work, const BgpPlane& mask, const BgpPlane& reduced, const BgpSnapSettings& s);

// The destination filled with `colour` where the mask is not 0, the source elsewhere.
int32_t bgpRemoveAllRegion(const int32_t* colour, const BgpImage& src, uint8_t* dst, int32_t dstStride,
                           const BgpPlane& mask);

void bgpRGBToLCC(int32_t r, int32_t g, int32_t b, int32_t* l, int32_t* c1, int32_t* c2);
