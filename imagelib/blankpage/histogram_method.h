// The histogram method of blank_page2: a thumbnail of about 50 dpi, its histogram
// levels, the backing painted out, and the verdict from its information points.
#pragma once

#include <cstdint>

#include "imagelib/blankpage/page_marks.h"
#include "veltro/nidata.h"

// Returns 1 blank, 0 not blank, -4000 no usable histogram or thumbnail, -4001 memory.
int32_t HistogramBlankTest(const PageLuma& page, int32_t resolution, double user, const NIDATA* pNi);
