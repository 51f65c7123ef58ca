// Where the sheet runs past the image's border. The border searches sweep in from outside
// the image and stop at the first edge they meet. Where the image shows no edge of the
// sheet (a feeder that starts at the paper's edge, a sheet as wide as the scan, a page
// whose strip or padded end cuts it short), that first edge is the sheet's own content:
// a shaded box, a rule, a line of text, and a crop there cuts the sheet. The image's
// outermost row or column tells the two apart: where the sheet goes on past it, it shows
// the sheet's paper; where the sheet ends inside the image, the backing or the shadow
// the sheet casts.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/border_refinement.h"
#include "imagelib/cropdeskew/cdc_records.h"

// An 8-bit luminance image (the 100-dpi sample).
struct SampleLuma {
    const uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0, step = 0;
};

// The borders of `box` (sample pixels, the searches' topmost, leftmost, rightmost and
// bottommost points; `res` sample pixels an inch) beyond which the sheet goes on: the
// image's outermost lines over the border's middle are as bright as the paper inside the
// box (within the step a sheet's edge shows; a line of text the border cuts leaves paper
// between its strokes) and the outermost line leaves the paper at neither end of the
// middle (a turned sheet's edge crossing the border), the image shows a backing clearly
// unlike the paper (that same line beside the sheet, or `backing` as measured, -1 when
// not known), and no line near the side is darker than the paper along nearly all of the
// border (the sheet's edge, or the shadow it casts). Bits kBorderTop ... kBorderBottom.
// A sheet whose paper is within two steps of its backing (white on a white plate) never
// counts as running past: there the searches decide alone.
int cdcSheetPastBorders(const SampleLuma& luma, const CroppingInfo& box, int32_t backing, int32_t res);
