// Edge-map clutter removal beside and below the document.
#include "imagelib/cropdeskew/edge_clutter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"

namespace {

// Zeroes edge bytes on one side of a skewed line, following the line with 12-bit fixed-point
// offsets instead of a tangent per row or column. The side removal cuts each row at the line. The
// bottom removal first slides a tilted band upwards to choose the line's height, then clears
// beneath it in two halves around the centre and finishes with full rows. Both write through
// EdgeRows.
constexpr uint8_t kEdgeByte = 15;  // a byte above it has an edge flag

// 12-bit slope, truncated toward zero after adding a half.
inline int32_t Slope(double degrees) { return int32_t(std::tan(degrees * 0.01745329) * 4096 + 0.5); }
// Offset along a line after k steps of slope e, rounded down.
inline int32_t Offset(int64_t k, int32_t e) { return int32_t((2048 + k * e) >> 12); }

// A view that does not own the map. Clearing clips columns but not rows, and counting clips
// neither, so callers must keep those in range.
class EdgeRows {
public:
    EdgeRows(uint8_t* map, int32_t width, int32_t stride) : map_(map), width_(width), stride_(stride) {}
    // Columns from..to - 1 of rows first..last inclusive.
    void clear(int32_t first, int32_t last, int32_t from, int32_t to) const
    {
        from = std::max(from, 0), to = std::min(to, width_);
        if (to <= from) return;
        for (int32_t y = first; y <= last; ++y) std::memset(map_ + int64_t(y) * stride_ + from, 0, size_t(to - from));
    }
    int32_t edges(int32_t y, int32_t from, int32_t count) const
    {
        const uint8_t* row = map_ + int64_t(y) * stride_ + from;
        int32_t n = 0;
        for (int32_t i = 0; i < count; ++i) n += row[i] > kEdgeByte;
        return n;
    }

private:
    uint8_t* map_;
    int32_t width_, stride_;
};

}  // namespace

void cdcRemoveEdgeSide(uint8_t* map, int32_t width, int32_t height, int32_t stride, int32_t x0, int32_t y0,
                       double angle)
{
    CDC_LOG(kCdcLogCall, "[%s:%d] %s In\n");
    if (width > 0 && map && stride > 0 && height > 0) {
        const int32_t e = Slope(angle);
        // The line's column at row 0. For x0 = 100, y0 = 200 and 5 degrees this is 83; the slope
        // is 358, so row 200 adds 17 and meets the point at column 100 again.
        const int32_t a = int32_t(x0 + std::tan(angle * -0.01745329) * y0 + 0.5);
        const EdgeRows rows(map, width, stride);
        for (int32_t j = 0; j < height; ++j) {
            const int32_t c = a + Offset(j, e);
            if (angle > 0)
                rows.clear(j, j, 0, c);
            else
                rows.clear(j, j, c, width);
        }
    }
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out\n");
}

void cdcSeekAndRemoveEdgeBottom(uint8_t* map, int32_t width, int32_t height, int32_t stride, int32_t centre,
                                int32_t start, double angle, int32_t gap, int32_t blockW, int32_t bandRows,
                                int32_t tolerance, int32_t minEdges)
{
    CDC_LOG(kCdcLogCall, "[%s:%d] %s In\n");
    // A gap no larger than the band would leave no position to test, so the map stays untouched.
    if (width <= 0 || !map || stride <= 0 || height <= 0 || gap <= bandRows || blockW <= 0 || bandRows < 0) {
        CDC_LOG(kCdcLogCall, "[%s:%d] %s Out\n");
        return;
    }
    const int32_t e = Slope(-angle);
    // Rounded down so that every block lies wholly inside a row: 850 columns in blocks of 12 give
    // 69 blocks, ending at column 828.
    const int32_t blocks = (width + 1 - blockW) / blockW;
    const EdgeRows rows(map, width, stride);
    {
        CdcWorkBuffer<int32_t> count("pCount");
        // Without a block or without memory the search is skipped, and the line passes through the
        // caller's start row.
        if (blocks > 0 && count.allocate(uint64_t(blocks))) {
            // Going upwards from the lowest position, the first clean band wins, so as little as
            // possible above it is cleared.
            for (int32_t m = height - 1 - bandRows; m >= std::max(0, height - gap); --m) {
                std::fill(count.p, count.p + blocks, 0);
                for (int32_t i = 0; i < bandRows; ++i)
                    for (int32_t j = 0; j < blocks; ++j) {
                        // The tested row follows the skew around the centre, so a turned bottom
                        // edge stays level with the band. Rows falling outside the map count as
                        // not busy.
                        const int32_t t = m + i + Offset(int64_t(j) * blockW - centre, e);
                        if (t >= 0 && t < height && rows.edges(t, j * blockW, blockW) > minEdges) ++count.p[j];
                    }
                const int32_t largest = *std::max_element(count.p, count.p + blocks);
                if (largest <= tolerance) {
                    // Steps above the band: m = 900 with a largest count of 3 gives row 889.
                    start = std::max(0, m - 8 - largest);
                    break;
                }
            }
        }
    }
    // Needed because a steep line can leave the map, and clearing does not check rows.
    const auto limit = [height](int32_t r) { return std::clamp(r, 0, height - 1); };
    // Going away from the centre the line climbs: clear each column's new rows up to the
    // previous row, then the other half down to the line, then the whole rows below.
    const bool rising = angle > 0;
    if (rising ? centre < width : centre >= 0) {
        int32_t prev = start;
        for (int32_t x = centre; rising ? x < width : x >= 0; x += rising ? 1 : -1) {
            const int32_t u = rising ? x - centre : centre - x;
            const int32_t r = limit(rising ? start + Offset(u, e) : start - Offset(u, e));
            // Columns farther out have the line at least as high, so a newly reached row can be
            // cleared from here to the border in one go, and once only.
            if (r < prev) {
                if (rising)
                    rows.clear(r, prev - 1, x, width);
                else
                    rows.clear(r, prev - 1, 0, x);
            }
            prev = r;
        }
    }
    // If the centre leaves no column for this half, next stays at start and the last clear begins
    // there.
    int32_t last = start - 1, next = start;
    for (int32_t x = rising ? centre - 1 : centre + 1; rising ? x >= 0 : x < width; x += rising ? -1 : 1) {
        const int32_t k = rising ? centre - x : x - centre;
        int32_t r = rising ? start - Offset(k, e) : start + Offset(k, e);
        if (r < 0) {
            // Above the map the line counts as lying on row 0; below it, next becomes height and
            // the last clear has no rows left.
            r = 0, next = 1;
        } else if (r >= height) {
            r = height - 1, next = height;
        } else {
            next = r + 1;
        }
        // Columns not yet reached keep these rows, since the line runs lower there.
        if (r > last) {
            if (rising)
                rows.clear(last + 1, r, x, width);
            else
                rows.clear(last + 1, r, 0, x);
        }
        last = r;
    }
    // Rows from next on lie below the whole line, so they go at full width.
    rows.clear(std::max(next, 0), height - 1, 0, width);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out\n");
}
