// Threshold families of the dynamic-threshold engine: one algorithm on cells of
// N x N pixels, N chosen by the page's resolution class.
#pragma once
#include "imagelib/threshold/work_images.h"

namespace orvel {

// Paints the black pixels of the page into `img.result` for cells of `cell` x `cell`
// pixels (img.cols = pixel / cell, img.rows = line / cell, one spare map row): a cell
// pass over the cell rows 3 to rows - 4, then a bottom and a top band pass for the
// rows the cell pass does not reach. Never writes white, never fails, allocates
// nothing. Pages narrower than 3 cells or shorter than 7 cell rows get only the band
// passes, clipped to the page. Use on text pages at the resolution whose class gives
// `cell`; `cell` must be at least 2.
void ThresholdFamily(const WorkImages& img, const FamilyArgs& args, int cell);

// The resolution classes' families.
void Threshold200dpi(const WorkImages& img, const FamilyArgs& args);  // below 250 dpi, 2 x 2
void Threshold300dpi(const WorkImages& img, const FamilyArgs& args);  // 250 to 499, 3 x 3
void Threshold600dpi(const WorkImages& img, const FamilyArgs& args);  // 500 to 899, 4 x 4
void Threshold900dpi(const WorkImages& img, const FamilyArgs& args, int cell);  // 900 up, 8 x 8

}  // namespace orvel
