// Compensation counts along the image frame for a skewed document.
#include "imagelib/cropdeskew/frame_compensation.h"

#include <algorithm>
#include <cmath>

#include "imagelib/cropdeskew/cdc_log.h"

namespace {

// Looks along the four outer lines of an edge map for long runs of non-zero bytes and leaves one
// count per run in the array for that side. The entry point clears the arrays, checks its
// arguments and describes each side as a FrameLine; CountRuns then walks that line and asks it for
// the edge bytes near the run. The sign of the angle decides which end of a run receives the
// count.
constexpr uint8_t kEdgeByte = 15;

// One frame line: `length` bytes `along` apart from `origin`, with the image lying
// `inward` bytes per step on the document's side.
struct FrameLine {
    const uint8_t* origin;
    int64_t along, inward;
    int32_t length;

    uint8_t at(int32_t i) const { return origin[i * along]; }
    int32_t edges(int32_t first, int32_t last, int32_t depth) const
    {
        // Both ends are inclusive and k = 0 is the frame line itself, so a depth of 0 gives 0. A
        // run may hold bytes of 1 to 15, which continue it but add nothing here.
        int32_t n = 0;
        for (int32_t k = 0; k < depth; ++k)
            for (int32_t i = first; i <= last; ++i) n += origin[i * along + k * inward] > kEdgeByte;
        return n;
    }
};

void CountRuns(const FrameLine& line, int32_t* counts, bool anchorAtStart, int32_t depth, int32_t gap,
               int32_t minRun)
{
    int32_t i = 0;
    while (i < line.length) {
        if (line.at(i) == 0) {
            ++i;
            continue;
        }
        const int32_t first = i;
        int32_t last = i, j = i + 1, zeros = 0;
        for (; j < line.length; ++j) {
            if (line.at(j) != 0) {
                last = j, zeros = 0;
            } else if (++zeros > gap) {
                // With gap 2, bytes set at 3..6 and 9..10 join into one run, and the third zero at
                // 13 ends it.
                break;
            }
        }
        // The length leaves out trailing zeros, and a run of exactly minRun is dropped. The run
        // 3..10 counts as 8 and lands at index 3 or 10.
        if (last - first + 1 > minRun) counts[anchorAtStart ? first : last] = line.edges(first, last, depth);
        i = j + 1;
    }
}

}  // namespace

int cdcCompensateRotatedBorder(const uint8_t* map, int32_t width, int32_t height, int32_t stride, int32_t* top,
                               int32_t* left, double angle, int32_t* right, int32_t* bottom, int32_t depth,
                               int32_t gap, int32_t minRun)
{
    CDC_LOG(kCdcLogCall, "[%s:%d] %s In\n");
    auto done = [](int result) {
        CDC_LOG(kCdcLogCall, "[%s:%d] %s MSGOut: %d\n", result);
        return result;
    };
    if (!top || !left || !right || !bottom) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters - Null pointers.\n");
        return done(-10);
    }
    // Cleared before the remaining checks, so later failures and small angles still leave zeroed
    // arrays.
    std::fill(top, top + std::max(width, 0), 0);
    std::fill(bottom, bottom + std::max(width, 0), 0);
    std::fill(left, left + std::max(height, 0), 0);
    std::fill(right, right + std::max(height, 0), 0);
    if (std::fabs(angle) < 0.1) return done(kCdcOk);
    if (!map || width < minRun || height < minRun || stride < width) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters - Bad edge image.\n");
        return done(kCdcWrongParameters);
    }
    // Past this test minRun is at least 1, so both sides are too and the last row and column
    // exist.
    if (gap >= minRun || depth >= minRun || depth < 0 || gap < 0) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        return done(kCdcWrongParameters);
    }
    depth = std::min({depth, width, height});
    const bool rising = angle > 0;
    const int64_t s = stride;
    const uint8_t* last = map + (height - 1) * s;
    // A positive angle anchors top runs at their left end, bottom at the right, left at the lower
    // and right at the upper.
    CountRuns({map, 1, s, width}, top, rising, depth, gap, minRun);
    CountRuns({last, 1, -s, width}, bottom, !rising, depth, gap, minRun);
    CountRuns({map, s, 1, height}, left, !rising, depth, gap, minRun);
    CountRuns({map + width - 1, s, -1, height}, right, rising, depth, gap, minRun);
    return done(kCdcOk);
}
