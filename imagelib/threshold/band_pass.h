// Band pass of the threshold families: rows the cell pass does not reach take their
// threshold, group by group, from a sampled row that is already binarised.
#pragma once
#include "imagelib/threshold/work_images.h"

namespace orvel {

// Binarises `count` rows from `firstRow` in groups of `groupWidth` pixel columns,
// each group sampling row `sampleRow` from two columns before its first column to two
// after it before it paints. Rows and samples outside the page are left out, so short
// pages stay inside their images.
void BandPass(const WorkImages& img, int64_t sampleRow, int64_t firstRow, int64_t count,
              int groupWidth);

}  // namespace orvel
