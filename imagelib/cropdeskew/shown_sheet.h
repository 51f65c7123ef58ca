// Where a sheet goes on past the image's border, its crop ends on the line under the
// sheet's angle through the outermost point of the sheet the image shows: a corner of
// the image's rectangle cut by the sheet's sides that lie inside it (an image corner, or
// where such a side meets the image's border). A point of the image rather than a pixel
// a trace found, so a page and its mirror or transpose end alike.
#pragma once

#include "imagelib/cropdeskew/border_refinement.h"

// The image's rectangle in source pixel edges (right and bottom exclusive).
struct ImageRectangle {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// Replaces the lines of `lines` whose borders are in `past` (kBorderTop ...) with the
// lines through the outermost point of the part of the sheet the image shows, the other
// lines bounding it. `angleDegrees` as the output frame takes it. false, with `lines`
// untouched, when the sides inside the image leave nothing of it.
bool cdcLinesPastTheImage(double angleDegrees, int past, const ImageRectangle& image, BorderLines* lines);
