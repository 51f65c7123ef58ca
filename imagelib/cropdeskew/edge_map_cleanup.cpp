// The two clearing operations of the edge map: edge points without a backing or colour
// region beside them lose their edge bits, and the previous page's bottom edge is wiped
// out above its line.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/cdc_rounding.h"
#include "imagelib/cropdeskew/edge_map.h"

namespace {

// The map copied into a zero frame of rangeX + 1 columns and rangeY + 1 rows, so the
// directional counts need no bounds tests.
struct PaddedRegions {
    const uint8_t* base;  // pixel (0, 0)
    int64_t stride;

    bool counts(int32_t y, int32_t x) const { return (base[y * stride + x] & kEdgeRegionBits) != 0; }

    // Pixels from (y, x) stepping (dy, dx), `from` steps out to `to` steps out inclusive.
    int32_t run(int32_t y, int32_t x, int32_t dy, int32_t dx, int32_t from, int32_t to) const
    {
        int32_t n = 0;
        for (int32_t i = from; i <= to; ++i) n += counts(y + dy * i, x + dx * i);
        return n;
    }

    // One direction: the inner part must hold a flag before the outer part counts.
    int32_t direction(int32_t y, int32_t x, int32_t dy, int32_t dx, int32_t inner, int32_t range) const
    {
        if (inner <= 0) return run(y, x, dy, dx, 0, range);
        const int32_t near = run(y, x, dy, dx, 0, inner - 1);
        return near ? near + run(y, x, dy, dx, inner, range) : 0;
    }
};

}  // namespace

int cdcGetDocBGRegionEdgesOnly(int32_t rangeX, int32_t innerX, int32_t rangeY, int32_t innerY, int32_t width,
                               int32_t height, double ratioX, double ratioY, const uint8_t* src, int32_t srcStep,
                               uint8_t* dst, int32_t dstStep)
{
    CDC_LOG(kCdcLogCall, "[%s:%d] %s In\n");
    if (!src || !dst || width <= 0 || height <= 0 || srcStep < width || dstStep < width || rangeX < 0 ||
        rangeY < 0) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        return kCdcWrongParameters;
    }
    const int32_t nX = Rnd(rangeX * ratioX);
    const int32_t nY = Rnd(rangeY * ratioY);
    if (nX <= 0 && nY <= 0) {
        if (src != dst)
            for (int32_t y = 0; y < height; ++y)
                std::memmove(dst + int64_t(y) * dstStep, src + int64_t(y) * srcStep, size_t(width));
        CDC_LOG(kCdcLogCall, "[%s:%d] %s MSGOut: %d\n", kCdcOk);
        return kCdcOk;
    }
    // An inner width beyond the range would read past the zero frame; it counts the same
    // pixels as one just past the range.
    innerX = std::min(innerX, rangeX + 1);
    innerY = std::min(innerY, rangeY + 1);
    const int64_t stride = int64_t(width) + 2 * int64_t(rangeX) + 2;
    const uint64_t size = uint64_t(stride) * (uint64_t(height) + 2 * uint64_t(rangeY) + 2);
    auto* padded = static_cast<uint8_t*>(cdcAllocateRetry(nullptr, size));
    if (!padded) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(size));
        return kCdcNoMemory;
    }
    std::memset(padded, 0, size);
    uint8_t* origin = padded + (int64_t(rangeY) + 1) * stride + rangeX + 1;
    for (int32_t y = 0; y < height; ++y) std::memcpy(origin + y * stride, src + int64_t(y) * srcStep, size_t(width));
    const PaddedRegions r{origin, stride};

    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = origin + y * stride;
        uint8_t* out = dst + int64_t(y) * dstStep;
        for (int32_t x = 0; x < width; ++x) {
            uint8_t v = in[x];
            if ((v & kEdgeBits) && r.direction(y, x, 0, -1, innerX, rangeX) < nX &&
                r.direction(y, x, 0, 1, innerX, rangeX) < nX && r.direction(y, x, -1, 0, innerY, rangeY) < nY &&
                r.direction(y, x, 1, 0, innerY, rangeY) < nY)
                v &= uint8_t(~kEdgeBits);
            out[x] = v;
        }
    }
    cdcFree(padded, "pBuffer");
    CDC_LOG(kCdcLogCall, "[%s:%d] %s MSGOut: %d\n", kCdcOk);
    return kCdcOk;
}

namespace {

void ClearRun(uint8_t* map, int32_t mapStep, int32_t y, int32_t x0, int32_t x1)
{
    if (x1 > x0) std::memset(map + int64_t(y) * mapStep + x0, 0, size_t(x1 - x0));
}

// The tilted line Y(x) = B + ((k x + 2048) >> 12) in 12-bit fixed point.
struct TiltedLine {
    int64_t b, k;
    int64_t at(int32_t x) const { return b + ((k * x + 2048) >> 12); }
};

}  // namespace

void cdcRemoveLastEdgeBottom(uint8_t* map, int32_t width, int32_t height, int32_t mapStep, int32_t resolution,
                             int32_t lineRow, double angle, double margin, int32_t lowRow)
{
    CDC_LOG(kCdcLogCall, "[%s:%d] %s In\n");
    if (!map || width <= 0 || height <= 0 || mapStep < width) {
        CDC_LOG(kCdcLogCall, "[%s:%d] %s Out\n");
        return;
    }
    const int32_t m = int32_t(resolution * margin);
    const int64_t limit = std::min<int64_t>(height, int64_t(lowRow) + m);  // row L: never touched
    const int64_t start = int64_t(lineRow) + m;
    const double a = std::fabs(angle);
    if (a < 1.0) {
        for (int64_t y = 0; y < std::min(start, limit); ++y) ClearRun(map, mapStep, int32_t(y), 0, width);
        CDC_LOG(kCdcLogCall, "[%s:%d] %s Out\n");
        return;
    }
    const double slope = std::tan(-angle * 0.01745329);
    const TiltedLine line{start, int64_t(slope * 4096 + 0.5)};
    const bool steep = a >= 25.0;
    // The perpendicular through the point where the line reaches row L bounds steep runs.
    const int64_t r = steep ? int64_t(double(limit - start) / slope) : 0;
    const double c = std::cos(angle * 0.01745329);
    const int64_t t = steep ? int64_t(4096 / (c * c) + 0.5) : 0;
    const bool rising = angle > 0;  // the line's row falls as x grows
    const int64_t top = rising ? line.at(width - 1) : line.at(0);

    // Row by row: every column strictly above the line (and on it in the shallow case),
    // with the whole row cleared above the line's highest point.
    int32_t cross = rising ? width - 1 : 0;
    for (int64_t y = 0; y < limit; ++y) {
        if (y < top) {
            ClearRun(map, mapStep, int32_t(y), 0, width);
            continue;
        }
        if (rising) {
            // First column whose line row is at or above y.
            while (cross > 0 && line.at(cross - 1) <= y) --cross;
            int32_t from = 0;
            if (steep) from = int32_t(std::max<int64_t>(0, cross - std::clamp<int64_t>(((cross - r) * t + 2048) >> 12, 0, cross)));
            const int32_t to = (!steep && line.at(cross) == y) ? cross + 1 : cross;
            ClearRun(map, mapStep, int32_t(y), from, to);
        } else {
            // First column whose line row is at or below y.
            while (cross < width && line.at(cross) < y) ++cross;
            if (cross >= width) continue;
            int32_t to = width;
            if (steep) to = cross + int32_t(std::clamp<int64_t>(((r - cross) * t + 2048) >> 12, 0, width - cross));
            ClearRun(map, mapStep, int32_t(y), cross, to);
        }
    }
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out\n");
}
