// Classification of a candidate band's segments: which line-class segments belong to a
// ruled line (flags 0x0080 erase, 0x0100 keep because too short for the request, 0x0200
// keep because the axis is not wanted). The longest segments decide first and absorb
// their similar neighbours along the band; short ones must join into something long.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/form_line_probe_bands.h"
#include "imagelib/toolkit/form_line_records.h"

// Walks the line list from the store's cursor and leaves the cursor at its end. Pass 2
// flags only isolated straight segments met by ink at both ends or beside a line.
ZRResult flrClassifySegments(const ZRImage* image, FLRSegmentStore* store, const FLRParam* param,
                             const FLRLineRequest* request, int32_t axis, FLRProbeBand* a, FLRProbeBand* b);
