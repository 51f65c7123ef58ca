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

uint8_t DecidePixel(uint8_t s, uint8_t region, uint8_t cls, uint8_t tone)
{
    if (region == kFlatFlat || region == kFlatBackground)
        return s;
    const bool flat = cls == kClassFlat;
    if (!flat && s < tone)
        return 0;
    if (region == kFlatWhite)
        return 255;
    const bool white = region == 0x7F ? s > 95 : region <= s;
    if (flat)
        return white ? 164 : 64;
    return white ? 129 : 32;
}

namespace {

// Inclusive prefix sums over buffer rows first..first+rows-1, all W columns.
void buildIntegral(uint32_t* I, const uint8_t* buffer, const Geometry& g, uint64_t first, uint64_t rows)
{
    for (uint64_t j = 0; j < rows; ++j) {
        const uint8_t* src = buffer + (first + j) * g.W;
        uint32_t* row = I + j * g.W;
        const uint32_t* above = j ? row - g.W : nullptr;
        uint32_t run = 0;
        for (uint64_t c = 0; c < g.W; ++c) {
            run += src[c];
            row[c] = run + (above ? above[c] : 0);
        }
    }
}

bool black(const uint8_t* out, const Geometry& g, int64_t x, int64_t y)
{
    if (x < 0 || y < 0 || x >= int64_t(g.pixel))
        return true;
    return (out[y * int64_t(g.pixel) + x] & 0x80) == 0;
}

// A black pixel whose eight neighbours are white turns white.
void clearIsolated(uint8_t* out, const Geometry& g, int64_t x, int64_t y)
{
    if (!black(out, g, x, y))
        return;
    for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dx = -1; dx <= 1; ++dx)
            if ((dx || dy) && black(out, g, x + dx, y + dy))
                return;
    out[y * int64_t(g.pixel) + x] = 255;
}

}  // namespace

bool LocalMeanDecision(const LocalMeanInput& in, const Geometry& g, uint8_t* out)
{
    const uint64_t P = g.pixel;
    const int64_t left = in.rect.left, right = in.rect.right, top = in.rect.top, bottom = in.rect.bottom;
    auto copyRow = [&](int64_t y, int64_t from, int64_t to) {
        if (to > from)
            std::memcpy(out + y * P + from, in.buffer + (y + g.m) * g.W + g.m + from, uint64_t(to - from));
    };
    for (int64_t y = 0; y < top; ++y)
        copyRow(y, 0, int64_t(P));
    const ToneTables tones = ToneTablesFor(in.d);
    const uint64_t skew = (4 - reinterpret_cast<uintptr_t>(in.strip) % 4) % 4;
    const uint64_t loopLine = in.stripBytes > skew ? StripLines(g, in.stripBytes - skew) : 0;
    if (loopLine == 0)
        return false;
    uint32_t* I = reinterpret_cast<uint32_t*>(in.strip + skew);
    const uint64_t area = g.cell * g.cell, span = 2 * g.m;
    const bool decide = left < int64_t(P) && left < right;
    for (int64_t ys = top; ys < bottom; ys += int64_t(loopLine)) {
        const int64_t ye = std::min<int64_t>(ys + int64_t(loopLine), bottom);
        ORVEL_LOG("%d:[%s:%d] %s in - loopLine:%d\n", "AroundPixelValue", static_cast<int>(loopLine));
        buildIntegral(I, in.buffer, g, uint64_t(ys), uint64_t(ye - ys) + span);
        ORVEL_LOG("%d:[%s:%d] %s out\n", "AroundPixelValue");
        ORVEL_LOG("%d:[%s:%d] %s in - length:%d\n", "ProcessThresholdFast", static_cast<int>(ye - ys));
        for (int64_t y = ys; y < ye; ++y) {
            copyRow(y, 0, std::min<int64_t>(left, int64_t(P)));
            if (decide) {
                const uint32_t* ra = I + uint64_t(y - ys) * g.W;
                const uint32_t* rb = I + (uint64_t(y - ys) + span) * g.W;
                const uint8_t* src = in.buffer + (y + g.m) * g.W + g.m;
                const uint64_t cellRow = (uint64_t(y) / g.r + g.m) * g.TW + g.m;
                uint8_t* o = out + y * P;
                for (int64_t x = left; x < right; ++x) {
                    const uint64_t c = cellRow + uint64_t(x) / g.r;
                    const uint32_t sum = rb[x + span] - rb[x] - ra[x + span] + ra[x];
                    const uint8_t a = static_cast<uint8_t>(sum / area);
                    const uint8_t cls = in.classMap[c];
                    const uint8_t tone = cls == kClassStrongEdge ? tones.text[a] : tones.edge[a];
                    o[x] = DecidePixel(src[x], in.region[c], cls, tone);
                    if (x > left && y >= 2)
                        clearIsolated(out, g, x - 1, y - 1);
                }
            }
            copyRow(y, std::max<int64_t>(right, 0), int64_t(P));
        }
        ORVEL_LOG("%d:[%s:%d] %s out\n", "ProcessThresholdFast");
    }
    for (int64_t y = std::max<int64_t>(bottom, 0); y < int64_t(g.line); ++y)
        copyRow(y, 0, int64_t(P));
    return true;
}

}  // namespace orvel2
