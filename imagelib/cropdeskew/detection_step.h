// The detection step of one strip of one page side: the call checked and its option
// word decoded, the model's settings, the backing measured at the start of a page, the
// scan info, the preprocessing with its edge map, the detection core, and the size of
// the output image the output step will make, with the source lines it still wants
// below the strip and the output's origin in the strip.
//
// Results: 1 detection done and output size known; 102 no document edge (the whole
// strip is the output); -2 wrong parameters; -4 not supported; -9 memory; -102 the
// detection ended without an output size; any failure code of a collaborator. A call
// that ends without an output size marks the side so that its next call measures the
// backing again, and reports the strip's size.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/cdc_records.h"

// report, angleOut and the lines and origin out-places may be null; widthOut and
// heightOut are required.
int32_t KZCropDeskewCont(const CDCRequest* request, const CDCSideRequest* sideRequest, const uint8_t* pSrc,
                         int64_t depth, int64_t channels, int64_t channelSeq, int64_t width, int64_t height,
                         int64_t bytesPerLine, int64_t xResolution, int64_t yResolution, CDCBadPixels* report,
                         float* angleOut, int64_t* requestLinesOut, int64_t* originXOut, int64_t* originYOut,
                         int64_t* widthOut, int64_t* heightOut);
