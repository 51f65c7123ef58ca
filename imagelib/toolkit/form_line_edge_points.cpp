// Evenly spaced edge samples of one side of an object.
#include "imagelib/toolkit/form_line_edge_points.h"

#include <cstddef>

// Walks evenly spaced columns or rows of a box inwards from the chosen side and stores the first
// label pixel met on each. Lines without a label pixel add no point, so count can be below n. An
// unknown side returns before count is written.
ZRResult flrSampleEdgePoints(const uint8_t* pixels, int32_t rowStep, int32_t, uint16_t, int32_t iLeft,
                             int32_t iRight, int32_t iTop, int32_t iBottom, uint8_t label, int32_t n,
                             ZRPoint* points, int32_t, int32_t* count, int32_t side)
{
    if (side != kFlrSideBottom && side != kFlrSideTop && side != kFlrSideRight && side != kFlrSideLeft)
        return ZR_ERR_PARAM;
    *count = 0;
    if (n <= 0) return ZR_SUCCESS;
    const bool columns = side == kFlrSideBottom || side == kFlrSideTop;
    const int32_t span = columns ? iRight - iLeft : iBottom - iTop;
    if (span < 0) return ZR_SUCCESS;
    // With span 105 and n 11 the step is 10 and the last sample lies at offset 100. A span below n
    // samples every line, and n of 1 takes only the first.
    const int32_t samples = span < n ? span + 1 : n;
    const int32_t step = span < n ? 1 : span / (n - 1 > 0 ? n - 1 : 1);
    // Where each sample line starts, and the walk across it: from, towards, direction.
    int32_t from, to, dir;
    switch (side) {
    case kFlrSideBottom: from = iBottom, to = iTop, dir = -1; break;
    case kFlrSideTop: from = iTop, to = iBottom, dir = 1; break;
    case kFlrSideRight: from = iRight, to = iLeft, dir = -1; break;
    default: from = iLeft, to = iRight, dir = 1; break;
    }
    int32_t kept = 0;
    for (int32_t i = 0; i < samples; ++i) {
        // The right side is sampled from bottom to top, so its points come out in descending y.
        const int32_t line = columns ? iLeft + i * step : side == kFlrSideRight ? iBottom - i * step : iTop + i * step;
        for (int32_t c = from; c != to; c += dir) {
            const int32_t x = columns ? line : c, y = columns ? c : line;
            if (pixels[std::size_t(y) * std::size_t(rowStep) + std::size_t(x)] == label) {
                points[kept++] = columns ? ZRPoint{line, c} : ZRPoint{c, line};
                break;
            }
        }
    }
    *count = kept;
    return ZR_SUCCESS;
}
