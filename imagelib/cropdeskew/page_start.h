// The start of a page side in the detection step: the model's backing switches, the
// side's reset, the line-pair test, the backing rows (over the full width, or in a band
// on either side of the page's middle when the full width shows none), the backing
// measurement, the per-side difference steps with their minimums, the model's
// adjustment and the default backing colour.
//
// Results: 1, or 103 when no backing was found (padding settings stored only); below 1
// the failure that ends the detection call (the four records of the set are deleted
// when the measurement itself failed).
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/cdc_records.h"

// One strip of a detection call, checked.
struct CdcDetectionStrip {
    const uint8_t* src = nullptr;
    int32_t depth = 8, channels = 1, channelSeq = 0;
    int32_t width = 0, height = 0, bytesPerLine = 0;
    int32_t xResolution = 0, yResolution = 0;
};

// doUseBackgroundLum and doUseBackgroundChr are the call's switches, which the model may change.
int cdcStartPageSide(CDCRecordSet& set, CdcSide side, const CDCRequest& request, int32_t series,
                     const CdcDetectionStrip& strip, int32_t& doUseBackgroundLum, int32_t& doUseBackgroundChr);
