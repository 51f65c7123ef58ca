// Local means of the second generation: window sums by running column totals.
#include "imagelib/threshold/engine_log.h"
#include "imagelib/threshold/orvel2_local_mean.h"

#include <algorithm>

namespace orvel2 {

namespace {

void addRow(uint32_t* columns, const uint8_t* row, uint64_t width)
{
    for (uint64_t c = 0; c < width; ++c)
        columns[c] += row[c];
}

void subtractRow(uint32_t* columns, const uint8_t* row, uint64_t width)
{
    for (uint64_t c = 0; c < width; ++c)
        columns[c] -= row[c];
}

// sum / area for every window sum by one multiplication.
struct MeanDivider {
    uint64_t factor;
    explicit MeanDivider(uint64_t area) : factor(((uint64_t(1) << 40) + area - 1) / area) {}
    uint8_t operator()(uint32_t sum) const { return static_cast<uint8_t>((uint64_t(sum) * factor) >> 40); }
};

}  // namespace

void AroundPixelValue(const uint8_t* buffer, const Geometry& g, int64_t top, int64_t lines, int64_t left,
                      int64_t right, uint32_t* columns, uint8_t* means)
{
    ORVEL_LOG("%d:[%s:%d] %s in - loopLine:%d\n", __func__, static_cast<int>(lines));
    if (left < right && lines > 0) {
        // Page row y: the columns hold the totals of buffer rows y + 1 .. y + 2m, and the
        // window of pixel x is columns x + 1 .. x + 2m of them.
        const int64_t span = 2 * int64_t(g.m);
        std::fill(columns, columns + g.W, 0u);
        for (int64_t k = 1; k <= span; ++k)
            addRow(columns, buffer + uint64_t(top + k) * g.W, g.W);
        const MeanDivider mean(g.cell * g.cell);
        for (int64_t y = top; y < top + lines; ++y) {
            if (y > top) {
                addRow(columns, buffer + uint64_t(y + span) * g.W, g.W);
                subtractRow(columns, buffer + uint64_t(y) * g.W, g.W);
            }
            uint8_t* row = means + uint64_t(y - top) * g.pixel;
            uint32_t sum = 0;
            for (int64_t c = left + 1; c <= left + span; ++c)
                sum += columns[c];
            // Moving one pixel right costs two column reads.
            for (int64_t x = left;;) {
                row[x] = mean(sum);
                if (++x == right)
                    break;
                sum += columns[x + span] - columns[x];
            }
        }
    }
    ORVEL_LOG("%d:[%s:%d] %s out\n", __func__);
}

}  // namespace orvel2
