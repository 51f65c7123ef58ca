// Threshold family for the layout without reduction, in which every cell is one
// pixel (the reduced image and the edge map have the page's size).
#pragma once
#include "imagelib/threshold/work_images.h"

namespace orvel {

// Paints the black pixels of the page into `img.result`. `img.reduced` and `img.edges`
// hold img.cols x img.rows cells with img.cols = pixel and img.rows = line; no spare
// row is needed. A cell pass over the rows 3 to line - 4 decides each pixel by the
// page class, its edge mark, its neighbourhood and the 5 x 5 kernel; three band rows
// at the bottom and three at the top follow from the rows next to them. Never writes
// white, never fails, allocates nothing. Pages narrower than 3 or shorter than 7
// pixels get only the band passes, clipped to the page.
void Threshold100dpi(const WorkImages& img, const FamilyArgs& args);

}  // namespace orvel
