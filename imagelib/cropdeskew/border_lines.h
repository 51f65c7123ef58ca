// The crop's border points as lines of the deskewed frame, and the whole steps that put a
// border onto a line found in the source, as the output geometry will round it.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/border_refinement.h"
#include "imagelib/cropdeskew/cdc_records.h"

// The borders as lines of the deskewed frame (the output geometry's); `angle` in degrees.
BorderLines cdcBorderLinesOf(const CroppingInfo& p, double angle);

// Sample border points with their rows counted from the strip's first (`carried` rows of
// the strip before stand above it), as the source's rows are.
CroppingInfo cdcRowsFromStripStart(CroppingInfo p, int32_t carried);

// The whole steps of a border point that bring its line from `line` to where the output
// geometry, rounding the line, puts it as it would round `target` itself: the edge found
// in the source is rounded once, not once here and again there. An edge halfway between
// two pixels goes into the sheet (`inward` 1 for the top and left, -1 for the right and
// bottom), so that a mirrored or transposed sheet keeps the same pixels. `perStep` is
// what one step moves the line (the angle's cosine).
int32_t cdcStepOnto(double line, double target, double perStep, double inward);
