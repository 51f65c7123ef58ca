// The engine's border searches run again for a document inside a carrier sheet: the left
// and right borders the plan marks, the top when the document may lie below the pattern,
// and the bottom when it was the sheet's, else the bottom corners traced.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/carrier_crop_frame.h"
#include "imagelib/cropdeskew/carrier_document_band.h"
#include "imagelib/cropdeskew/cdc_records.h"

struct CsSearchInput {
    CDCInfo* info;
    const CDCBackground* bg;
    CdcSide side;
    double gap;          // end-of-page gap, inches
    int32_t selector;    // edge bits of the side searches
    int32_t searchTop;
    int32_t* profiles;   // 2 × (W + H) zeroed entries: top, left, right, bottom
};

// Returns 1, or the last search result of 0 or below (-2 included).
int csSearchBordersAgain(const CsSearchInput& in, const CsSkew& k, CsCropPlan& plan);
