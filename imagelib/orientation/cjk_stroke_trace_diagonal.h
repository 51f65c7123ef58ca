// Rising and falling traces: follow an upper-left (rising) or lower-left (falling) edge
// down the character, keep the stroke with its running areas and ink runs, and look for
// ink beyond both of its ends.
#pragma once

#include "imagelib/orientation/cjk_stroke_trace_parts.h"

void AORisingTrace(AOTraceContext& ctx, int row, int col);
void AOFallingTrace(AOTraceContext& ctx, int row, int col);
