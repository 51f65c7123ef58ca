// The reduced gray detection image of a page: gray copy, ~100 dpi reduction and the
// margin cut.
#pragma once
#include <cstdint>

#include "veltro/nidata.h"

constexpr int32_t kMcdNoMemory = 2;       // an output image could not be allocated
constexpr int32_t kMcdMarginsDontFit = -1;

// One gray byte per pixel: the brightest channel, lifted by 20 for a dark pixel of a
// visible colour so it stands above the black background.
int32_t MCDRGBToGray(const uint8_t* colour, uint64_t width, uint64_t height, uint8_t* gray,
                     const NIDATA* nidata);

// Reduces the gray page to about 100 dpi (2 x 2 means). Allocates *scale_image when it
// is null; kMcdNoMemory when that fails (sizes and ratios are still set).
int32_t MCDScaleImage(const uint8_t* gray, uint64_t width, uint64_t height,
                      uint16_t resolution_X, uint16_t resolution_Y, uint8_t** scale_image,
                      uint64_t* scale_Width, uint64_t* scale_Height, double* ScaleRatio_X,
                      double* ScaleRatio_Y, uint64_t* mem_used);

// Cuts the margins (millimetres already divided by the axis' scale ratio) off the
// reduced page. Margins that do not fit give kMcdMarginsDontFit and a 0 x 0 image (sizes
// and margins 0, holder untouched); a failed allocation gives kMcdNoMemory.
int32_t MCDReduceTestArea(const uint8_t* scale_image, uint64_t scale_Width,
                          uint64_t scale_Height, uint8_t** Reduce_image,
                          uint64_t* Reduce_width, uint64_t* Reduce_height, double top,
                          double bottom, double left, double right, int32_t resolution_X,
                          int32_t resolution_Y, double* reduce_left, double* reduce_top,
                          double* reduce_right, double* reduce_bottom);
