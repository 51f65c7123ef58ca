// The trial-difference edge counters of the backing measurement.
#include "imagelib/cropdeskew/backing_edges.h"

#include <algorithm>
#include <cstdlib>

#include "imagelib/cropdeskew/backing_result.h"

namespace {

#define Finish(rc) cdcBackingResult(rc, kCdcLogInner, __func__)

bool Unsound(const void* image, const void* map, int32_t width, int32_t height, int32_t step, int32_t mapStep)
{
    // Each row is indexed up to width - 1, so a step below width would run into the next row.
    return !image || !map || width < 1 || height < 1 || step < width || mapStep < width;
}

}  // namespace

int cdcGetEdges(int32_t doBackingTest, int32_t doAcross, const uint8_t* image, uint8_t* map, int32_t width,
                int32_t height, int32_t step, int32_t mapStep, int32_t lumDiff, int32_t valueL, int32_t valueR)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    if (Unsound(image, map, width, height, step, mapStep)) return Finish(kCdcWrongParameters);
    // The limits apply to differences between sums of three pixels. For lumDiff 8, g is 18, g4 is
    // 8 and t is 18; t alone is per pixel, and stops growing at 84.
    const int32_t g = cdcRoundF(2.0f * float(lumDiff + 1));
    const int32_t g4 = cdcRoundF(2.0f * float(lumDiff - 4));
    const int32_t t = std::min(lumDiff + 10, 84);
    // Each pixel needs a row above and below, so images of fewer than three rows set no flag.
    for (int32_t y = 1; y + 1 < height; ++y) {
        const uint8_t* U = image + int64_t(y - 1) * step;
        const uint8_t* M = U + step;
        const uint8_t* D = M + step;
        uint8_t* out = map + int64_t(y) * mapStep;
        auto down = [&](int32_t x, int32_t k) {
            return std::abs((U[x - k] + U[x] + U[x + k]) - (D[x - k] + D[x] + D[x + k]));
        };
        auto across = [&](int32_t x, int32_t k) {
            return doAcross ? std::abs((U[x + k] + M[x + k] + D[x + k]) - (U[x - k] + M[x - k] + D[x - k])) : 0;
        };
        for (int32_t x = 1; x + 1 < width; ++x) {
            const int32_t v = std::max(down(x, 1), across(x, 1));
            // Next to the end columns a reach of 2 would leave the row, so only the strong limit g
            // is used there.
            if (x == 1 || x == width - 2) {
                if (v > g) out[x] |= 0x80;
            } else if (v > g4 && (v > g || down(x, 2) > g || across(x, 2) > g)) {
                out[x] |= 0x80;
            }
        }
        if (doBackingTest && width >= 2) {
            // Sum of two columns by three rows, compared with six times the side level to avoid a
            // division. With valueL 200 and t 18, the sum must stray from 1200 by more than 108.
            auto block = [&](int32_t x) { return U[x] + M[x] + D[x] + U[x + 1] + M[x + 1] + D[x + 1]; };
            if (std::abs(6 * valueL - block(0)) > 6 * t) out[0] |= 0x20;
            if (std::abs(6 * valueR - block(width - 2)) > 6 * t) out[width - 1] |= 0x20;
        }
    }
    return Finish(kCdcOk);
}

int cdcGetEdgesChrominance(const uint8_t* chr, uint8_t* map, int32_t width, int32_t height, int32_t step,
                           int32_t mapStep, int32_t chrDiff)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    if (Unsound(chr, map, width, height, step, mapStep)) return Finish(kCdcWrongParameters);
    for (int32_t y = 1; y + 1 < height; ++y) {
        const uint8_t* U = chr + int64_t(y - 1) * step;
        const uint8_t* M = U + step;
        const uint8_t* D = M + step;
        uint8_t* out = map + int64_t(y) * mapStep;
        for (int32_t x = 1; x + 1 < width; ++x) {
            // A pixel already flagged by the luminance pass is passed over, so one map never holds
            // both flags for a pixel.
            if (M[x] <= chrDiff || (out[x] & 0xF0)) continue;
            // Above and below together give at most 1, so a coloured line one pixel wide running
            // down the image never reaches 3 and is not flagged.
            int32_t n = (U[x] > chrDiff || D[x] > chrDiff) ? 1 : 0;
            for (const int32_t k : {x - 1, x + 1}) n += (U[k] > chrDiff) + (M[k] > chrDiff) + (D[k] > chrDiff);
            if (n >= 3) out[x] |= 0x10;
        }
    }
    return Finish(kCdcOk);
}
