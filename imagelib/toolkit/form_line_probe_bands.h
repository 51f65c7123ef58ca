// Probe bands: a strip of pixels laid across a candidate band at one end of a segment,
// one row range per column (direction 1) or one column range per row (direction 2),
// tilted along the band's angle. An isolated segment counts as a line only when the
// strips at both its ends meet ink over some length.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/form_line_records.h"

struct FLRProbeBand {
    int32_t iFirstPos, iLastPos;
    int32_t iCentreX, iCentreY;
    int32_t iCentreIndex;
    int32_t* piEntries;  // (low, high) pairs
    int32_t iEntryCapacity;  // bytes
    int32_t iLastIndex;
    ZROwnerTag pOwnerTag;
    uint32_t iStorageKind;
    int32_t iBuilt;
    int32_t iDirection;
    int32_t iEnabled;
    int32_t iAngle;
};

// Fills the entries from back positions before the centre to ahead after it, clipped to
// the image. 0; -11 for a disabled band or a storage kind other than 1 and 2; -2 out of
// memory (the old entries stay).
ZRResult flrBuildProbeBand(const ZRImage* image, int32_t back, int32_t ahead, FLRProbeBand* band,
                           int32_t halfWidth);
// 1 when the ink (pixels sharing a bit with mask) the band meets next to its centre
// reaches iMinLineLength positions along it.
int32_t flrProbeExtent(const ZRImage* image, const FLRParam* param, const FLRProbeBand* band, uint8_t mask);
// Builds and tests band A, then (only when A met ink) band B.
int32_t flrProbeBothEnds(const ZRImage* image, const FLRParam* param, int32_t halfWidth, FLRProbeBand* a,
                         FLRProbeBand* b, uint8_t mask);
