// Layout of the merged two-side page: its size, and for each image the region it takes,
// the window inside that region that shows it and how its source pixels are walked.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/carrier_sheet_state.h"

// One image on the merged page, stored in this order in CDCSImageOut::placement.
struct CDCSPlacement {
    int32_t nDstX = 0, nDstY = 0;
    int32_t nColBegin = 0, nRowBegin = 0, nColEnd = 0, nRowEnd = 0;
    int32_t nSrcX = 0, nSrcY = 0;
    int32_t nSrcStepPixel = 0, nSrcStepLine = 0;
    int32_t nRegionWidth = 0, nRegionHeight = 0;
};
static_assert(sizeof(CDCSPlacement) * 2 == sizeof(CDCSImageOut::placement));

// which 0 = first image, 1 = second.
CDCSPlacement cdcsPlacementOf(const CDCSImageOut& out, int which);
void cdcsSetPlacement(CDCSImageOut& out, int which, const CDCSPlacement& placement);

constexpr int kCdcsLayoutMade = 1;
constexpr int kCdcsWaitRearSide = 104;
constexpr int kCdcsNoOutputSize = -7;

// Fills the layout for the first and second image (front and rear, swapped on an
// inverted sheet). 104 while a slot is empty, -7 for an empty image, an orientation off
// the quadrants or a page of 2^32 bytes or more; the page size stays 0 then.
int cdcsGetCSSize(const CDCSSettings* settings, const CDCSImage* first, const CDCSImage* second,
                  CDCSImageOut* out, int nIsVerticalMerge);

// Evens out the two images before the layout: the smaller one grows towards the other by
// at most the margin it keeps itself (side by side: lines downwards; one above the other:
// the second to the right, or the first to the left).
void cdcsMatchIntoMargin(CDCSImage* first, CDCSImage* second, int nIsVerticalMerge, int channels);
