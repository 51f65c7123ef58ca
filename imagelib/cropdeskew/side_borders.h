// The document's left and right borders in the sample edge map: a line following the
// skew swept from the image side inwards column by column, counting edge pixels over the
// document's rows, stopping where the accumulated count passes the threshold. A document
// running over the image side is recognised before the sweep. Writes the border point of
// CroppingInfo (sample pixels), the found flag and the shadow width along the border.
//
// Results: 1 searched (found or not; not found gives the rough document box's side and
// middle row); -2 depth or shadow points below 1; -9 memory; a shadow detector's result
// of 0 or below.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/cdc_records.h"

struct SideSearchArgs {
    int32_t edgeMask;
    int32_t secondMask;      // bits that count three quarters and give fallback rows
    int32_t noShadow;
    double angle;            // degrees
    double tan;              // tangent of -angle
    float angleStep;         // angles within this count as level
    double gap;              // end-of-page gap, inches
    double bottomMargin;     // inches added to the gap: rows of the next strip's overlap
    double touchFactor;
    const int32_t* compensation;  // H values along this image side
    int32_t fractionBits;
    int32_t bufferExtra;
    int32_t touchColumns;
    int32_t touchMinimum;
    int32_t compensationReach;
    int32_t depth;
    int32_t shadowPoints;
    int32_t columnShift;
    int32_t threshold;
    int32_t shadowAfter, shadowBefore, shadowN, shadowC2, shadowT, shadowU, shadowV;
};

int cdcCroppingLeft(const SideSearchArgs& a, CDCInfo* info, int32_t* found, int32_t* shadow);
int cdcCroppingRight(const SideSearchArgs& a, CDCInfo* info, int32_t* found, int32_t* shadow);
