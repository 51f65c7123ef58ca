// Per-document arrays of the multi-document engine and the page facts that the
// per-document measurement reads.
#pragma once
#include <cstdint>

// Entry k (or 4k .. 4k + 3) is document k. Boxes are label-image pixels until the edge
// measurement converts them to input-image pixels; str/end is the output rectangle in
// the frame turned by theta. Arrays come from AllocateMemory; McdFreeDocuments releases
// whatever is set and empties the holders.
struct McdDocuments {
  int32_t* label_value = nullptr;
  int32_t* min_x = nullptr;
  int32_t* max_x = nullptr;
  int32_t* min_y = nullptr;
  int32_t* max_y = nullptr;
  double* theta = nullptr;
  double* slope = nullptr;
  double* intercept = nullptr;
  double* point_x = nullptr;
  double* point_y = nullptr;
  int32_t* str_x = nullptr;
  int32_t* str_y = nullptr;
  int32_t* end_x = nullptr;
  int32_t* end_y = nullptr;
};

void McdFreeDocuments(McdDocuments* docs);

// The detection frame (scale ratios, cut margins in detection pixels) and the page.
struct McdPage {
  double ScaleRatio_X = 1.0;
  double ScaleRatio_Y = 1.0;
  double reduce_left = 0;
  double reduce_top = 0;
  double reduce_right = 0;
  double reduce_bottom = 0;
  int32_t option = 0;
  uint16_t resolution_X = 100;
  uint16_t resolution_Y = 100;
  const uint8_t* gray_image = nullptr;  // xsize x ysize, one byte per pixel
  uint64_t xsize = 0;
  uint64_t ysize = 0;
  uint8_t background_in = 0;
  int32_t mark_flag = 0;
  // Finishing the list: aligned documents closer than this (less 1.1 mm) are one; 0 keeps
  // them apart. AdjCrop widens every rectangle by these pixels.
  double between_two_doc_dist_mm = 0;
  int32_t AdjCrop_Top = 0, AdjCrop_Bottom = 0, AdjCrop_Left = 0, AdjCrop_Right = 0;
};

// Removal of document k of count (later entries move down). A box removal moves the box
// arrays; a measured removal moves the box, the rectangle, theta and the corners too,
// not the lines. label_value moves only where the caller moves it.
void McdRemoveBox(McdDocuments* docs, int32_t k, int32_t count);
void McdRemoveMeasured(McdDocuments* docs, int32_t k, int32_t count);
void McdRemoveLabel(McdDocuments* docs, int32_t k, int32_t count);

// Removes, for i from 1 and j below i, a rectangle (lo_x, lo_y) .. (hi_x, hi_y) that lies
// within another with one pixel of tolerance: the later of the pair when it is inside,
// else the earlier when that is inside; the one that moved into i is examined from j = 0.
void McdRemoveNested(McdDocuments* docs, int32_t* count, const int32_t* lo_x, const int32_t* lo_y,
                     const int32_t* hi_x, const int32_t* hi_y,
                     void (*remove)(McdDocuments*, int32_t, int32_t));
