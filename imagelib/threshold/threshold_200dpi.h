// Threshold family for pages below 250 dpi (2 x 2 cells).
#pragma once
#include "imagelib/threshold/work_images.h"

namespace orvel {

// Paints the black pixels of the page into `img.result`: a cell pass over the cell
// rows 3 to rows - 4, then a bottom and a top band pass for the rows the cell pass
// does not reach. Never writes white, never fails. Pages narrower than 6 pixels or
// shorter than 14 lines get only the band passes, clipped to the page.
void Threshold200dpi(const WorkImages& img, const FamilyArgs& args);

}  // namespace orvel
