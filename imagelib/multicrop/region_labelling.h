// Labelling of document regions by following their boundaries clockwise.
#pragma once
#include <cstdint>

constexpr int32_t kMcdMaxRegions = 254;

struct McdRegionStarts {
  int32_t x[256] = {};
  int32_t y[256] = {};
  int32_t label[256] = {};
};

// Fills label_image with 255 and labels the boundary of every closed region whose trace
// takes more than min_length steps (1, 2, ... in scan order; at most 254). Returns the
// number of regions, or -1 when the trace buffer could not be allocated. mem_used gets
// the buffer's size.
int32_t McdLabelRegions(const uint8_t* erosion, int32_t width, int32_t height,
                        uint8_t* label_image, int32_t min_length, McdRegionStarts* starts,
                        uint64_t* mem_used, uint64_t* max_memory_size);
