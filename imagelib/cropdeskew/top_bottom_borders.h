// The document's top and bottom borders in the sample edge map: a line following the
// skew swept across the whole width row by row from outside the document towards it,
// counting edge pixels near the line (the top weighs its central inch 1.4), and stopping
// at the first row whose accumulated count or drift sum passes its threshold. Writes the
// border point of CroppingInfo (sample pixels), the found flag and the shadow width along
// the border; with corner tracing, the corners correct the left and right points.
//
// Results: 1 searched (not found gives the rough document box's row and middle column);
// -2 shadow columns, depth or history below 1; -9 memory; a shadow detector's result of
// 0 or below.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/cdc_records.h"

struct TopBottomSearchArgs {
    int32_t edgeMask;
    int32_t continuationCheck;  // top: the document may already reach into the first rows
    int32_t noBorderShadow;
    double tan;                 // tangent of -angle
    double gap;                 // bottom: end-of-page gap, inches
    double startMargin;         // bottom: inches below the sample where the sweep starts
    int32_t centreSkip, centreHalfWidth;
    const int32_t* compensation;  // W values along the frame row
    int32_t fractionBits;
    int32_t compensationReach;
    int32_t startAbove;         // top: rows above row 0 where the sweep starts
    int32_t shadowColumns;
    int32_t depth;
    int32_t rowShift;
    int32_t totalThreshold;
    int32_t rowThreshold;
    int32_t history;
    int32_t driftThreshold;
    int32_t shadowN, shadowC2, shadowC3, shadowO, shadowT, shadowU, shadowV, shadowW;
    // Corner tracing from the found line's longest run of hit columns.
    int32_t cornerTracing = 0;
    double cosine = 1;
    int32_t horizontal = 0, sideDetection = 0, uniformBacking = 0, keepSideShadow = 0;
    int32_t runLength = 16;
    int32_t sideMismatch = 8, sideStart = 8, sideProfileBefore = 2, sideStart2 = 5, tracingTolerance = 4;
    int32_t cornerMarginBase = 4, sideShadowMinimum = 5, sideMismatchHigh = 15;
};

// found and shadow: the shared four entries (top, left, right, bottom).
int cdcCroppingTop(const TopBottomSearchArgs& a, CDCInfo* info, int32_t* found, int32_t* shadow);
int cdcCroppingBottom(const TopBottomSearchArgs& a, CDCInfo* info, int32_t* found, int32_t* shadow);
