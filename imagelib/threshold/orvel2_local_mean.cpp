#include "imagelib/threshold/orvel2_local_mean.h"

#include "imagelib/threshold/engine_log.h"
#include "imagelib/threshold/orvel2_flat_map.h"
#include "imagelib/threshold/orvel2_gradient.h"

#include <algorithm>
#include <cstring>

namespace orvel2 {

ToneTables ToneTablesFor(int d)
{
    ToneTables t;
    const float f1 = static_cast<float>((299.0 - d) / 300.0);
    const float f2 = static_cast<float>((287.0 - d) / 300.0);
    for (int v = 0; v < 256; ++v) {
        t.text[v] = static_cast<uint8_t>(static_cast<int>(static_cast<float>(v) * f1) & 0xFF);
        t.edge[v] = static_cast<uint8_t>(static_cast<int>(static_cast<float>(v) * f2) & 0xFF);
    }
    return t;
}

namespace {

bool black(const uint8_t* out, const Geometry& g, int64_t x, int64_t y)
{
    if (x < 0 || y < 0 || x >= int64_t(g.pixel))
        return true;
    return (out[y * int64_t(g.pixel) + x] & 0x80) == 0;
}

// A black pixel whose eight neighbours are white turns white.
void clearIsolated(uint8_t* out, const Geometry& g, int64_t x, int64_t y)
{
    for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dx = -1; dx <= 1; ++dx)
            if ((dx || dy) && black(out, g, x + dx, y + dy))
                return;
    out[y * int64_t(g.pixel) + x] = 255;
}

// The isolated-pixel rule for row y, columns from..to-1, once the row below is decided:
// the same order as testing each pixel right after its lower-right neighbour.
void clearIsolatedRow(uint8_t* out, const Geometry& g, int64_t y, int64_t from, int64_t to)
{
    const uint8_t* row = out + y * int64_t(g.pixel);
    constexpr uint64_t kTopBits = 0x8080808080808080ull;
    for (int64_t x = from; x < to;) {
        if (x + 8 <= to) {
            uint64_t word;
            std::memcpy(&word, row + x, 8);
            if ((word & kTopBits) == kTopBits) {
                x += 8;
                continue;
            }
        }
        if (!(row[x] & 0x80))
            clearIsolated(out, g, x, y);
        ++x;
    }
}

struct RowContext {
    const uint8_t* src;        // page row in the buffer
    const uint8_t* classRow;   // class cells of the row
    const uint8_t* regionRow;  // region cells of the row
    uint8_t* out;
};

// Decides columns left..right-1 cell by cell: flat cells never read the window mean.
void decideRow(const RowContext& rc, const uint8_t* means, const ToneTables& tones, uint64_t r, int64_t left,
               int64_t right)
{
    uint64_t cell = uint64_t(left) / r;
    int64_t cellEnd = int64_t((cell + 1) * r);
    for (int64_t x = left; x < right; ++cell, cellEnd += int64_t(r)) {
        const int64_t end = std::min<int64_t>(right, cellEnd);
        const uint8_t cls = rc.classRow[cell], region = rc.regionRow[cell];
        if (region == kFlatFlat || region == kFlatBackground) {
            std::memcpy(rc.out + x, rc.src + x, uint64_t(end - x));
        } else if (cls == kClassFlat && region == kFlatWhite) {
            std::memset(rc.out + x, 255, uint64_t(end - x));
        } else if (cls == kClassFlat) {
            // 164 white, 64 black, without a branch per pixel
            const uint8_t split = region == 0x7F ? 96 : region;
            for (; x < end; ++x)
                rc.out[x] = static_cast<uint8_t>(64 + 100 * (rc.src[x] >= split));
        } else {
            const uint8_t* table = cls == kClassStrongEdge ? tones.text : tones.edge;
            for (; x < end; ++x)
                rc.out[x] = DecidePixel(rc.src[x], region, cls, table[means[x]]);
        }
        x = end;
    }
}

// Row y of the page from column `from` to `to` - 1 as the enlarged page holds it.
void copyRow(const LocalMeanInput& in, const Geometry& g, uint8_t* out, int64_t y, int64_t from, int64_t to)
{
    if (to > from)
        std::memcpy(out + uint64_t(y) * g.pixel + from, in.buffer + (uint64_t(y) + g.m) * g.W + g.m + uint64_t(from),
                    uint64_t(to - from));
}

}  // namespace

void ProcessThresholdFast(const LocalMeanInput& in, const Geometry& g, const ToneTables& tones,
                          const uint8_t* means, int64_t top, int64_t lines, uint8_t* out)
{
    ORVEL_LOG("%d:[%s:%d] %s in - length:%d\n", __func__, static_cast<int>(lines));
    const int64_t P = int64_t(g.pixel), left = in.rect.left, right = in.rect.right;
    for (int64_t y = top; y < top + lines; ++y) {
        copyRow(in, g, out, y, 0, std::min(left, P));
        if (left < P && left < right) {
            const uint64_t cellRow = (uint64_t(y) / g.r + g.m) * g.TW + g.m;
            const RowContext rc{in.buffer + (uint64_t(y) + g.m) * g.W + g.m, in.classMap + cellRow,
                                in.region + cellRow, out + uint64_t(y) * g.pixel};
            decideRow(rc, means + uint64_t(y - top) * g.pixel, tones, g.r, left, right);
            if (y >= 2)
                clearIsolatedRow(out, g, y - 1, left, right - 1);
        }
        copyRow(in, g, out, y, std::max<int64_t>(right, 0), P);
    }
    ORVEL_LOG("%d:[%s:%d] %s out\n", __func__);
}

bool LocalMeanDecision(const LocalMeanInput& in, const Geometry& g, uint8_t* out)
{
    const int64_t P = int64_t(g.pixel), top = in.rect.top, bottom = in.rect.bottom;
    for (int64_t y = 0; y < top; ++y)
        copyRow(in, g, out, y, 0, P);
    const ToneTables tones = ToneTablesFor(in.d);
    // The strip room bounds the plan; the column totals take one row of it, the
    // means of a strip a byte a pixel after them.
    const uint64_t skew = (4 - reinterpret_cast<uintptr_t>(in.strip) % 4) % 4;
    const uint64_t loopLine = in.stripBytes > skew ? StripLines(g, in.stripBytes - skew) : 0;
    if (loopLine == 0)
        return false;
    uint32_t* columns = reinterpret_cast<uint32_t*>(in.strip + skew);
    uint8_t* means = in.strip + skew + 4 * g.W;
    for (int64_t ys = top; ys < bottom; ys += int64_t(loopLine)) {
        const int64_t lines = std::min<int64_t>(int64_t(loopLine), bottom - ys);
        AroundPixelValue(in.buffer, g, ys, lines, in.rect.left, std::min<int64_t>(in.rect.right, P), columns, means);
        ProcessThresholdFast(in, g, tones, means, ys, lines, out);
    }
    for (int64_t y = std::max<int64_t>(bottom, 0); y < int64_t(g.line); ++y)
        copyRow(in, g, out, y, 0, P);
    return true;
}

}  // namespace orvel2
