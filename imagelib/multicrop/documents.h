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
};
