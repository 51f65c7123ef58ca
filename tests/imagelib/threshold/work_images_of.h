// Working images over a test's own buffers.
#pragma once
#include <cstdint>
#include <vector>

#include "imagelib/threshold/work_images.h"

// Points a working-image record at the caller's buffers without copying them, so the vectors must
// outlive the record and keep their size while it is used.
inline orvel::WorkImages WorkImagesOf(const std::vector<uint8_t>& gamma, std::vector<uint8_t>& result,
                                      const std::vector<uint8_t>& reduced, const std::vector<uint8_t>& edges,
                                      int64_t pixel, int64_t line, int64_t cols, int64_t rows)
{
    orvel::WorkImages img;
    img.gamma = gamma.data();
    img.result = result.data();
    img.reduced = reduced.data();
    img.edges = edges.data();
    img.pixel = pixel;
    img.line = line;
    // Whole cells, not pixels: a 21 x 21 page of 2 x 2 cells gives 10 x 10, leaving out the maps'
    // spare row.
    img.cols = cols;
    img.rows = rows;
    return img;
}
