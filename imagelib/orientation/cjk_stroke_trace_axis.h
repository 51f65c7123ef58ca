// The edge traces along rows and columns, started from an open mark of their plane.
#pragma once

#include "imagelib/orientation/cjk_stroke_trace_parts.h"

void AOVerticalTrace(AOTraceContext& ctx, int row, int col);
void AOHorizontalTrace(AOTraceContext& ctx, int row, int col);
void AOMarkingTrace(AOTraceContext& ctx, int row, int col);
