// Outline samples of one document on the full-size page, for the final angle sweep.
#pragma once
#include <cstdint>

#include "imagelib/multicrop/documents.h"

constexpr int kMcdMaxOutline = 450;

struct McdOutline {
  int32_t x[kMcdMaxOutline] = {};
  int32_t y[kMcdMaxOutline] = {};
  int32_t n = 0;
};

// The page cuts in page pixels: left, top, right, bottom.
struct McdCuts {
  double cl, ct, cr, cb;
};

// Samples rows and columns across the document's window (its detection box widened by 5
// pixels, moved in to the cut where a page border strip is bright) and stores the first
// document pixel met from each side.
void McdSampleOutline(const McdPage& page, int32_t label_width, int32_t label_height,
                      const int32_t det_box[4], const int32_t rect[4], const McdCuts& cuts,
                      McdOutline* out);
