// The output size a rear side takes from its front when the crop refers to the front:
// the front saves its size and uprightness, the rear takes them over (exchanged when one
// side is turned by a quarter and the other is not).
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/cdc_records.h"

// The saved size of one kind of call (plain or carrier-sheet) inside CDCOut.
struct CdcSavedSize {
    int32_t& upright;
    int32_t& width;
    int32_t& height;
};

// Front: saves out's size. Rear (while the last refer-mode page was a front page): takes
// the saved size into out, its crop end and *width, *height.
void cdcReferFrontSize(CdcSide side, int32_t referFrontState, CDCOut& out, CdcSavedSize saved, int32_t* width,
                       int32_t* height);
