// A plain reference of KZScaling's closed forms for the tests: every position from its
// own division, the two-direction bilinear formula as written, no tables or caches.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace scalingref {

// The offset first skips bytes before the channels; pixel x starts at x * srcBytes + first, so
// source bytes outside the copied channels are ignored.
struct Layout {
    int srcBytes, channels, first;  // source bytes per pixel, output channels, first byte
};

inline int64_t Cutoff(int64_t S, int64_t D)
{
    // The division truncates, so the cutoff can lie one index before k * S / D reaches S - 1. For
    // S = 4, D = 6 it is 18 / 6's neighbour 4 (from 4.5), where 4 * 4 / 6 is still 2.
    return (S - 1) * D / S;
}

// Methods 1 and 2. lastFrom: grow indexes from here take S - 1.
inline int64_t Nearest(int method, int64_t S, int64_t D, int64_t k, int64_t lastFrom)
{
    const int64_t p = k * S / D, r = k * S % D;
    if (k == 0) return 0;
    // Rounding a grow position could otherwise reach S: S = 2, D = 10, k = 9 gives 1.8, which
    // method 2 would round to 2.
    if (D > S && k >= lastFrom) return S - 1;
    if (method == 2) return p + (r >= (D + 1) / 2 ? 1 : 0);
    // Method 1 rounds up when shrinking: S = 10, D = 4, k = 1 gives 13 / 4 = 3. When growing it
    // truncates instead.
    if (D < S) return (k * S + D - 1) / D;
    return p;
}

inline int64_t RoundedLastFrom(int64_t S, int64_t D, bool widthChangingLines)
{
    // The two starts differ by one index, which can change the pixel. For S = 10, D = 11, N is 9;
    // index 9 rounds to source 8 but takes source 9 when the run starts at N.
    const int64_t N = Cutoff(S, D);
    return widthChangingLines ? std::max<int64_t>(N, 1) : N + 1;
}

struct Tap {
    int64_t p;
    int64_t f;  // weight of p + 1 in 1/2048
    bool last;
};

inline Tap Bilinear(int64_t S, int64_t D, int64_t k)
{
    // From the cutoff on there is no p + 1 to blend with. The lower bound of 1 keeps index 0 on
    // the ordinary path when S is 1.
    if (D > S && k >= std::max<int64_t>(Cutoff(S, D), 1)) return {S - 1, 0, true};
    return {k * S / D, (k * S % D) * 2048 / D, false};
}

// Output of tight rows (dstWidth x channels bytes).
inline std::vector<uint8_t> Scale(const uint8_t* src, int64_t sw, int64_t sh, int64_t stride, Layout L,
                                  int64_t dw, int64_t dh, int method)
{
    std::vector<uint8_t> out(size_t(dw * dh * L.channels));
    auto px = [&](int64_t y, int64_t x, int c) -> uint32_t {
        x = std::min(x, sw - 1);  // a one-pixel-wide source has no right neighbour
        // Only x is clamped, so callers must keep y inside the source.
        return src[y * stride + x * L.srcBytes + L.first + c];
    };
    auto put = [&](int64_t y, int64_t x, int c, uint32_t v) { out[size_t((y * dw + x) * L.channels + c)] = uint8_t(v); };
    const bool widthKept = sw == dw;
    for (int64_t k = 0; k < dh; ++k)
        for (int64_t j = 0; j < dw; ++j)
            for (int c = 0; c < L.channels; ++c) {
                if (sw == dw && sh == dh) {
                    put(k, j, c, px(k, j, c));
                } else if (method == 1 || method == 2) {
                    // Method 1 passes the full size, which no index reaches, so its last-pixel
                    // rule stays off.
                    const int64_t lastRows = method == 2 ? RoundedLastFrom(sh, dh, !widthKept) : dh;
                    const int64_t lastCols = method == 2 ? RoundedLastFrom(sw, dw, false) : dw;
                    put(k, j, c, px(Nearest(method, sh, dh, k, lastRows), Nearest(method, sw, dw, j, lastCols), c));
                } else {
                    const Tap ty = Bilinear(sh, dh, k), tx = Bilinear(sw, dw, j);
                    // A last column is expressed as the pair sw - 2, sw - 1 with full weight on
                    // the right, which yields the last pixel exactly.
                    const int64_t xl = tx.last ? std::max<int64_t>(sw - 2, 0) : tx.p;
                    const uint32_t fx = tx.last ? (sw > 1 ? 2048 : 0) : uint32_t(tx.f);
                    const uint32_t fy = uint32_t(ty.f);
                    if (widthKept) {
                        const uint32_t a = px(ty.p, j, c);
                        // The row below is read only when it has weight; a one-line source has no
                        // such row.
                        put(k, j, c, ty.last || fy == 0 ? a : (a * (2048 - fy) + px(ty.p + 1, j, c) * fy) >> 11);
                        continue;
                    }
                    const uint32_t a = px(ty.p, xl, c), b = px(ty.p, xl + 1, c);
                    // These rows have no vertical weight, and the row below may not exist, so only
                    // the columns are blended.
                    if (k == 0 || ty.last || sh == dh) {
                        put(k, j, c, (a * (2048 - fx) + b * fx) >> 11);
                        continue;
                    }
                    const uint32_t cc = px(ty.p + 1, xl, c), d = px(ty.p + 1, xl + 1, c);
                    // Both weight pairs sum to 2048, so the total is at most 255 * 2^22 and fits
                    // in 32 bits before the shift.
                    put(k, j, c, ((a * (2048 - fy) + cc * fy) * (2048 - fx) + (b * (2048 - fy) + d * fy) * fx) >> 22);
                }
            }
    return out;
}

}  // namespace scalingref
