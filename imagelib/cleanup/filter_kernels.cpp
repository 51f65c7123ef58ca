// Box and weighted kernels of radius 1 to 7.
#include <cstring>

#include "imagelib/cleanup/cleanup_log.h"
#include "imagelib/cleanup/filter_settings.h"

namespace {

// Builds square integer kernels for the page filters. fGetFixedFilter checks its arguments,
// reports the side and number of taps, obtains raw weights, and scales them to fixed point so that
// their sum comes close to 2^shift. Radius 1 and 2 use tables, while larger weighted kernels come
// from GrowWeighted, which widens the 5 x 5 table step by step.
constexpr int kGrid = 17;

const int32_t kWeighted3[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
const int32_t kWeighted5[25] = {2,  7,  12, 7,  2,  7,  31, 52, 31, 7,  12, 52, 127,
                                52, 12, 7,  31, 52, 31, 7,  2,  7,  12, 7,  2};

// Grows the 5 x 5 kernel by radius - 2 passes of the 3 x 3 bell on a 17 x 17 grid,
// halving (rounded up) while any value exceeds 1024.
void GrowWeighted(int radius, int32_t* raw)
{
    int64_t grid[kGrid][kGrid] = {};
    // Each pass widens the pattern by one cell per side, so the start offset leaves room for
    // radius - 2 passes and the result begins at index 1. Radius 3 starts at cells 2 to 6 and ends
    // at 1 to 7; radius 7 ends at 1 to 15, inside the zero rim that the neighbour reads need.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) grid[radius - 1 + i][radius - 1 + j] = kWeighted5[i * 5 + j];
    for (int pass = 0; pass < radius - 2; ++pass) {
        int64_t next[kGrid][kGrid] = {};
        int64_t largest = 0;
        for (int y = 1; y < kGrid - 1; ++y)
            for (int x = 1; x < kGrid - 1; ++x) {
                int64_t v = 0;
                for (int i = -1; i <= 1; ++i)
                    for (int j = -1; j <= 1; ++j) v += grid[y + i][x + j] * kWeighted3[(i + 1) * 3 + j + 1];
                next[y][x] = v;
                if (v > largest) largest = v;
            }
        // For radius 3 the centre reaches 1048 after one pass and is halved to 524. Rounding up
        // keeps a weight of 1 at 1, so the outer taps do not vanish.
        while (largest > 1024) {
            largest = 0;
            for (int y = 1; y < kGrid - 1; ++y)
                for (int x = 1; x < kGrid - 1; ++x) {
                    next[y][x] = (next[y][x] + 1) >> 1;
                    if (next[y][x] > largest) largest = next[y][x];
                }
        }
        std::memcpy(grid, next, sizeof grid);
    }
    int n = 2 * radius + 1;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) raw[i * n + j] = int32_t(grid[1 + i][1 + j]);
}

}  // namespace

int fGetFixedFilter(int32_t* kernel, int32_t* width, int32_t* height, int32_t* count, int type,
                    int radius, int shift)
{
    CLEANUP_IN(kLogCleanupKernel);
    int n = 2 * radius + 1;
    auto report = [&](int32_t side, int32_t taps) {
        if (width) *width = side;
        if (height) *height = side;
        if (count) *count = taps;
    };
    if (!kernel || !width || !height || !count || radius < 1 || radius > kFilterMaxRadius ||
        shift > 12 || shift < 0) {
        // Refused arguments leave 0 in those outputs that exist. An unknown type, tested later,
        // still reports the side and taps but leaves the kernel unwritten.
        report(0, 0);
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!! Wrong parameters!!\n", VELTRO_HERE);
        int r = (!kernel || !width || !height || !count) ? -10 : -2;
        CLEANUP_OUT(kLogCleanupKernel, r);
        return r;
    }
    report(n, n * n);
    if (type != kFilterBox && type != kFilterWeighted) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!! Wrong parameters!!\n", VELTRO_HERE);
        CLEANUP_OUT(kLogCleanupKernel, -2);
        return -2;
    }
    int32_t raw[kFilterMaxTaps];
    if (type == kFilterBox)
        for (int k = 0; k < n * n; ++k) raw[k] = 1;
    else if (radius == 1)
        std::memcpy(raw, kWeighted3, sizeof kWeighted3);
    else if (radius == 2)
        std::memcpy(raw, kWeighted5, sizeof kWeighted5);
    else
        GrowWeighted(radius, raw);
    int64_t sum = 0;
    for (int k = 0; k < n * n; ++k) sum += raw[k];
    // Division truncates, so the sum can fall short of 2^shift: a radius 1 box at shift 10 gives
    // nine weights of 113, or 1017. The weighted radius 1 kernel sums to 16 and reaches 1024
    // exactly.
    for (int k = 0; k < n * n; ++k) kernel[k] = int32_t((int64_t(raw[k]) << shift) / sum);
    CLEANUP_OUT(kLogCleanupKernel, 1);
    return 1;
}
