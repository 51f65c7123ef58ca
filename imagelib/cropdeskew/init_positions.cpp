// The document's first position: the first edge row of sampled columns, trimmed of
// lone columns, a top pulled up over a ragged start, and the bottom where the edge
// count of 10-row bands jumps.
#include "imagelib/cropdeskew/init_positions.h"

#include <algorithm>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"

namespace {

// A view of the edge map; it does not own the bytes, which must outlive it.
struct EdgeMap {
    const uint8_t* map;
    int32_t w, h, step;
    bool edge(int32_t y, int32_t x) const { return map[int64_t(y) * step + x] > 15; }
    int32_t columnCount(int32_t x) const
    {
        // Columns outside the map count as empty, so callers may probe beside the border without a
        // check of their own.
        if (x < 0 || x >= w) return 0;
        int32_t n = 0;
        for (int32_t y = 0; y < h; ++y) n += edge(y, x);
        return n;
    }
    int32_t rowsCount(int32_t y0, int32_t y1) const
    {
        int32_t n = 0;
        // Both bounds are inclusive and are cut to the map.
        for (int32_t y = std::max(y0, 0); y <= std::min(y1, h - 1); ++y)
            for (int32_t x = 0; x < w; ++x) n += edge(y, x);
        return n;
    }
};

// The columns from..to at the given step whose first edge row is recorded.
int32_t Record(const EdgeMap& m, int32_t from, int32_t to, int32_t step, int32_t* cols, int32_t* rows)
{
    // Columns without any edge point are left out, so n may be smaller than the number of columns
    // sampled. Entry i of cols and rows belong together, and cols is ascending.
    int32_t n = 0;
    for (int32_t x = from; x <= to && x < m.w; x += step)
        for (int32_t y = 0; y < m.h; ++y)
            if (m.edge(y, x)) {
                cols[n] = x, rows[n] = y, ++n;
                break;
            }
    return n;
}

int32_t Search(const EdgeMap& m, int32_t resolution, CdcDocPosition& pos, int32_t* cols, int32_t* rows)
{
    // Aims at about resolution / 5 samples across the width: at 100 dpi and 850 pixels the step is
    // 850 / 20 = 42.
    int32_t step = std::max(1, m.w / std::max(1, resolution * 20 / 100));
    int32_t n = Record(m, 0, m.w - 1, step, cols, rows);
    if (n < 3) {
        // With just two columns hit, the space between them is sampled again about 20 times finer.
        // The bounds go in by value, so Record may overwrite cols while it runs.
        const int32_t span = n > 0 ? cols[n - 1] - cols[0] : 0;
        if (span > 0) {
            step = std::max(1, span / 20);
            n = Record(m, cols[0], cols[n - 1], step, cols, rows);
        }
        if (span <= 0 || n <= 2) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!! No edge.\n");
            return 102;
        }
    }
    // An outer column is dropped while the column 8 pixels further in holds at most 3 edge points.
    // One column remains in any case, so the indexes below stay valid.
    int32_t first = 0, last = n - 1;
    while (first < last && m.columnCount(cols[first] + 8) <= 3) ++first;
    while (last > first && m.columnCount(cols[last] - 8) <= 3) --last;
    int64_t rowSum = 0;
    int32_t highest = -1;
    for (int32_t i = first; i <= last; ++i) {
        rowSum += rows[i];
        // First edges in rows 0 to 10 are not candidates for the top, though they still count in
        // rowSum.
        if (rows[i] > 10 && (highest < 0 || rows[i] < highest)) highest = rows[i];
    }
    const int32_t kept = last - first + 1;
    // The top moves only if the mean first edge row exceeds 49 or the first ten rows hold fewer
    // than 51 edge points. It then lies 50 rows above the highest candidate: 120 gives 70, and 30
    // gives 0.
    if (rowSum > 49 * int64_t(kept) || m.rowsCount(0, std::min(10, m.h) - 1) < 51)
        if (highest >= 0) pos.top = std::max(0, highest - 50);
    // Widened by one step on each side, because the true border may lie between two sampled
    // columns.
    pos.left = std::max(0, cols[first] - step);
    pos.right = std::min(m.w, cols[last] + step);

    // Starting from 0 lets the lowest band count as a jump by itself, which puts the bottom at the
    // map's height.
    int32_t previous = 0;
    for (int32_t lower = m.h;; lower -= 10) {
        const int32_t count = m.rowsCount(lower - 10, std::min(lower, m.h - 1));
        // Walking upwards, a gain of more than 50 points over the band below marks the bottom. A
        // jump at lower = 300 gives 310; without one, pos.bottom keeps the value it came with.
        if (count - previous > 50) {
            pos.bottom = std::min(lower + 10, m.h);
            break;
        }
        previous = count;
        if (lower - 10 <= 0) break;
    }
    return kCdcOk;
}

}  // namespace

int cdcFindInitPositions(const uint8_t* map, int32_t width, int32_t height, int32_t mapStep, int32_t resolution,
                         CdcDocPosition& pos)
{
    CDC_LOG(kCdcLogCall, "[%s:%d] %s In\n");
    // Set before any check, so a failing call still hands back the whole area.
    pos = CdcDocPosition{1, 1, width - 1, height - 1};
    int rc = kCdcWrongParameters;
    if (map && width > 0 && height > 0 && mapStep >= width && resolution > 0) {
        CdcWorkBuffer<int32_t> edgePos("pnEdgePos");
        // One allocation serves both arrays: the first n entries hold columns, the next n hold
        // their rows.
        const uint64_t n = uint64_t(std::max(width, height)) + 2;
        if (!edgePos.allocate(2 * n)) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(2 * n * 4));
            rc = kCdcNoMemory;
        } else {
            rc = Search(EdgeMap{map, width, height, mapStep}, resolution, pos, edgePos.p, edgePos.p + n);
        }
    }
    // This code also runs after rejected arguments, so the divisor must not be 0.
    const float res = float(resolution > 0 ? resolution : 1);
    // At 100 dpi a height under 80 pixels is widened to the whole sample. Top and bottom are reset
    // as a pair, independently of left and right.
    if (float(pos.bottom - pos.top) / res < 0.8f) pos.top = 1, pos.bottom = height - 1;
    if (float(pos.right - pos.left) / res < 0.8f) pos.left = 1, pos.right = width - 1;
    CDC_LOG(kCdcLogCall, "[%s:%d] %s MSGOut: %d\n", rc);
    return rc;
}
