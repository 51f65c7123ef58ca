// The carrier sheet's own luminance just beyond (or, with the bottom cut, just before) the
// document's bottom, and what it decides: whether edges on sheet-coloured ground are
// dropped, the edge bits the side searches count, and which side borders are the sheet's.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/carrier_crop_frame.h"
#include "imagelib/cropdeskew/carrier_document_band.h"
#include "imagelib/cropdeskew/cdc_records.h"

struct CsSheetLevel {
    int32_t check = 0;
    int32_t level = 0;
    int32_t levelDiff = 0;  // a non-sheet region differs by this much
    int32_t edgeDiff = 0;   // edge bits on ground within this of the level are the sheet's
    int32_t selector = 0x50;
};

// May set the bottom cut and clear the left or right crop of the plan.
CsSheetLevel csMeasureSheetLevel(const CDCInfo& info, const CDCBackground& bg, CdcSide side, const CsSkew& k,
                                 CsCropPlan& plan);

// Mean luminance of rows [row, row + rows) in the two column windows of u pixels 0.2 inch
// either side of the middle, rows clipped to the sample; false when no row is left.
bool csSheetWindowLevel(const CDCInfo& info, int32_t row, int32_t rows, int32_t u, int32_t v, int32_t* level);
