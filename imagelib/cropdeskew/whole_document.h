// The detection core of one side: the skew angle, the rotated frame's compensation, the
// four border searches, edge clutter cleared beside and below the document, the backing
// mask, dark rims cut, the shadow and extra-crop margins applied, too-small documents
// rejected, and the result converted to source pixels with the lines the lowest corner
// still needs. A rear side may take its angle and its whole crop from the front's.
// Carrier-sheet mode keeps the result in sample pixels, keeps the side positions of each
// stage in nSideBorderCandidates and leaves the caller's edge map as it was.
//
// Results: 1 detected; 2 too small (the unestablished extent falls back to the rough
// box); -9 a work buffer missing; else the first failing step's result. Whatever fails,
// CroppingInfo holds a usable rectangle and the side's angle is 0.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/border_refinement.h"
#include "imagelib/cropdeskew/cdc_records.h"

struct CropDeskewSide {
    int32_t isBgValid = 0;
    int32_t backgroundVal = 0;
    int32_t carrierSheet = 0;
    int32_t doDetectCornerTop = 1;
    int32_t doDetectCornerBottom = 1;
    int32_t isBgStrip = 0;
    double gap = 0;  // end-of-page gap, inches (0 in page mode)
    int32_t isRearSide = 0;
    int32_t isPageMode = 0;
    int32_t doDetectHorizontal = 0;
    int32_t doDetectSide = 0;
    int32_t isBgUniform = 0;
    int32_t isLinePair = 0;  // a backing striped down the feed
    int32_t noShadow[4] = {0, 0, 0, 0};  // top, left, right, bottom: edges the dark-border cut may measure
    BorderSource source;  // the strip itself, where the borders are placed to a pixel; none: sample steps
};

int cdcCropDeskew(const CropDeskewSide& side, CDCInfo* info, int32_t* requestHeight, int32_t sourceWidth,
                  int32_t sourceHeight);
