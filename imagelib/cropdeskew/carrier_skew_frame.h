// The skewed frame the carrier-sheet pattern recognisers read the sample images in: the
// side's skew, the top line through the sheet's top border point, the per-column shift
// of a skewed line and the edge count along one.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/cdc_records.h"
#include "imagelib/cropdeskew/cdc_rounding.h"

struct CarrierSkewFrame {
    const CDCInfo* info = nullptr;
    int32_t W = 0, Hs = 0, r = 0;
    double sn = 0, cs = 1, tn = 0;
    int32_t cx = 0;
    int32_t yT = 0;                 // the top line's y at the centre column
    const int32_t* shift = nullptr;  // W entries, set by csFillShift

    // A side without a usable sample has nothing to recognise.
    bool hasSample() const { return W > 0 && Hs > 0 && r > 0 && info->pSmpImageLum && info->pEdgeOrigin; }
    // y of the top line at column x.
    int32_t topAt(int32_t x) const { return yT + Rnd((x - cx) * tn); }
    // The side's sample luminance and edge pixels.
    uint8_t lum(int32_t x, int32_t y) const { return info->pSmpImageLum[int64_t(y) * info->nSmpWidthStep + x]; }
    bool edge(int32_t x, int32_t y) const { return info->pEdgeOrigin[int64_t(y) * info->nEdgeWidthStep + x] >= 64; }
};

// The frame of a side from its skew angle and top border point; shift is left unset.
CarrierSkewFrame csSkewFrame(const CDCInfo& info, CdcSide side);
// Fills shift[0..W) for the frame's slope and points the frame at it.
void csFillShift(CarrierSkewFrame& frame, int32_t* shift);
// Edge pixels on the skewed line through (cx, y).
int32_t csEdgeCount(const CarrierSkewFrame& frame, int32_t y);
// The first line in [from, to) whose edge count exceeds R(2 × r); false when none.
bool csFindEdgeLine(const CarrierSkewFrame& frame, int32_t from, int32_t to, int32_t* found);
// Moves the engine's top border point onto the found top line.
void csMoveTopBorder(const CarrierSkewFrame& frame, CDCInfo& info);
