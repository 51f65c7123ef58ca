// The side's sample images and edge map extended by the look-ahead lines below the
// strip, so that output rows below the strip are told apart from the backing the same
// way as the strip's own rows.
//
// A failed size, resize or edge step is only warned about: the sample height stays and
// the output is still made, its code pending as the call's result. Missing memory and a
// failed region-edge step end the call without output.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/output_frame.h"

struct CdcLookAheadResult {
    int pending = 1;         // 1, or the code of a failed size, resize or edge step
    int fatal = 1;           // 1, or the code that ends the call without output
    bool markFailed = false;  // the fatal code marks the side for a fresh start
};

CdcLookAheadResult cdcExtendSamplesByLookAhead(const CdcOutputFrame& f);
