// The thresholds the whole-document step hands its border searches and skew vote,
// derived from the sample resolution, the document's rough height, the backing and the
// mode (a carrier sheet's own edges ask for longer runs and more votes).
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/cdc_records.h"
#include "imagelib/cropdeskew/whole_document.h"

struct DetectionThresholds {
    double factorA, factorB;  // least top-bottom and side extents, inches
    int32_t Y, S;             // 0.08 and 0.04 inch
    int32_t top, bottom, row, drift, run, touchColumns, touchMinimum, side, bufferExtra, minVotes;
};

DetectionThresholds cdcDetectionThresholds(const CropDeskewSide& s, const CDCInfo& in);
