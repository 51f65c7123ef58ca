// The form-line analysis main line: the work plane is walked in raster order and every
// ink object not yet seen is filled, classed (small, a thin line, a band of lines one
// way, lines both ways, a skewed line body) and handed to the analysis that labels its
// pixels 16 (kept ink), 32 (line kept) or 64 (line to erase). Short single lines are
// collected for the later grouping.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/form_line_records.h"

// 0 once the whole plane is walked, else the first failing step's code.
ZRResult flrAnalyseObject(ZRImage* plane, FLRParam* param, const FLRLineRequest* request, FLRLineList* list);
