// The row-vectorised edge map against a plain pixel-by-pixel reading of its rules, on
// random images of odd sizes and across thresholds, bands and backings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "imagelib/cropdeskew/edge_map.h"
#include "tests/imagelib/cropdeskew/edge_test_image.h"
#include "tests/sampling/run_seed.h"

namespace {

// Adding a half and truncating rounds correctly only for values that are not negative, so the low
// thresholds below test for a difference above 4 before subtracting.
int Rnd(float a) { return int(a + 0.5f); }

// `uniform` overrides `sideRange`, and `backing` feeds both the use and the valid argument of the
// call under test.
struct Params {
    int lumDiff, lumVDiff, horizontal, uniform, sideRange, backing, bgValue;
};

// Plain reading: P(y, x) the source, V down the page, H across.
TestPlane Reference(const TestPlane& src, const Params& k)
{
    const int w = src.width, h = src.height;
    TestPlane map(w, h, 0);
    auto P = [&](int y, int x) { return int(src.at(y, x)); };
    // V and H span two pixels, so V needs a row on both sides and H a column on both sides.
    auto V = [&](int y, int x) { return P(y - 1, x) - P(y + 1, x); };
    auto H = [&](int y, int x) { return P(y, x + 1) - P(y, x - 1); };
    const int g = k.lumDiff, hv = k.lumVDiff;
    // A difference of 18 gives low 25, middle 34 and high 43; at 4 or less the low threshold is 0,
    // so any change passes it.
    const int tl = g > 4 ? Rnd(float(g - 4) * 1.8f) : 0, tm = Rnd(float(g + 1) * 1.8f), th = Rnd(float(g + 6) * 1.8f);
    const int ul = hv > 4 ? Rnd(float(hv - 4) * 2.6f) : 0, um = Rnd(float(hv + 1) * 2.6f),
              uh = Rnd(float(hv + 6) * 2.6f);
    // When the side bands meet, s reaches e or passes it and the main band is empty: width 35 with
    // a range of 30 gives s = 30, e = 5.
    const int s = std::min(k.uniform ? 2 : std::max(k.sideRange, 2), w), e = w - s;
    for (int y = 1; y < h - 1; ++y) {
        if (w >= 3) {
            // The frame column has one neighbour, so its own change counts twice; the weights
            // still add up to 3 and suit the same high threshold.
            if (std::abs(2 * V(y, 0) + V(y, 1)) > th) map.at(y, 0) |= 0x40;
            if (std::abs(V(y, 0) + V(y, 1) + V(y, 2)) > th) map.at(y, 1) |= 0x40;
            if (std::abs(V(y, w - 3) + V(y, w - 2) + V(y, w - 1)) > th) map.at(y, w - 2) |= 0x40;
            if (std::abs(V(y, w - 2) + 2 * V(y, w - 1)) > th) map.at(y, w - 1) |= 0x40;
        }
        for (int x = 2; x < w - 2; ++x) {
            int flag = 0;
            // The low threshold gates the wider test: at a difference of 18, a sum of 30 fails the
            // middle 34, but columns x - 2, x, x + 2 adding up to 36 still make the pixel weak.
            const int S = std::abs(V(y, x - 1) + V(y, x) + V(y, x + 1));
            if (S > tl) {
                if (S > th)
                    flag = 0x40;
                else if (S > tm)
                    flag = 0x80;
                else if (std::abs(V(y, x - 2) + V(y, x) + V(y, x + 2)) > tm)
                    flag = 0x80;
            }
            // The change across is tried only where the change down the page gave no grade, so a
            // pixel never holds both grades.
            if (!flag && k.horizontal && x >= s && x < e) {
                const int R = std::abs(H(y - 1, x) + H(y, x) + H(y + 1, x));
                auto C = [&](int c) { return P(y - 1, c) + P(y, c) + P(y + 1, c); };
                if (R > ul) {
                    if (R > uh)
                        flag = 0x40;
                    else if (R > um)
                        flag = 0x80;
                    else if (std::abs(C(x + 2) - C(x - 2)) > um)
                        flag = 0x80;
                }
            }
            map.at(y, x) |= uint8_t(flag);
        }
    }
    if (!k.backing || h < 2) return map;
    const int b = k.bgValue;
    const bool dark = b <= 96;
    // t6 is scaled by six because it is held against six-pixel sums, which avoids a division. With
    // g = 18 and a backing of 40, t6 is 288 and tb is 42.
    const int t6 = 6 * std::min(g + (dark ? 30 : 16), 84), tb = std::min(g + (dark ? 24 : 12), 84);
    auto block = [&](int y0, int y1, int x0, int x1) {
        int sum = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) sum += P(y, x);
        return sum;
    };
    auto differs = [&](int y, int x) { return std::abs(b - P(y, x)) > tb; };
    for (int x = s; x < e; ++x) {
        if (std::abs(6 * b - block(0, 1, x - 1, x + 1)) > t6) map.at(0, x) |= 0x20;
        if (std::abs(6 * b - block(h - 2, h - 1, x - 1, x + 1)) > t6) map.at(h - 1, x) |= 0x20;
    }
    for (int y = 1; y < h - 1; ++y) {
        // Stopping at w - 1 keeps column x + 1 inside the page. Where the bands overlap, the
        // second pass only sets the same bit again.
        for (int x = 0; x < std::min(s, w - 1); ++x)
            if (std::abs(6 * b - block(y - 1, y + 1, x, x + 1)) > t6) map.at(y, x) |= 0x20;
        for (int x = std::max(e, 1); x < w; ++x)
            if (std::abs(6 * b - block(y - 1, y + 1, x - 1, x)) > t6) map.at(y, x) |= 0x20;
        for (int x = s; x < e; ++x) {
            // An edge grade shuts out the backing flag in the main band, unlike in the side bands.
            if ((map.at(y, x) & 0xF0) || !differs(y, x)) continue;
            int n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) n += (dy || dx) && differs(y + dy, x + dx);
            // The pixel itself is not counted, so it needs four of its eight neighbours to differ
            // too.
            if (n >= 4) map.at(y, x) |= 0x20;
        }
    }
    return map;
}

TEST(DocEdgesReference, RowPassesMatchPlainRules)
{
    const int sizes[][2] = {{35, 39}, {39, 41}, {41, 35}, {5, 7}, {3, 3}, {64, 9}};
    // Differences of 4 and below reach the zero low thresholds, 90 reaches the cap of 84, and
    // backings 96 and 97 lie on either side of the dark limit.
    const Params params[] = {
        {18, 18, 1, 1, 2, 0, 0},   {18, 18, 1, 0, 7, 1, 40},  {4, 2, 1, 0, 3, 1, 200},
        {30, 40, 0, 0, 30, 1, 96}, {0, 0, 1, 1, 2, 1, 97},    {90, 90, 1, 0, 12, 1, 130},
    };
    std::mt19937 rng(run_seed::For(7));
    int seen = 0;  // every flag is reached somewhere
    for (const auto& sz : sizes)
        for (const Params& k : params) {
            TestPlane src(sz[0], sz[1], 0);
            // Blocky content around the backing so every grade and test is reached.
            for (int y = 0; y < sz[1]; ++y)
                for (int x = 0; x < sz[0]; ++x)
                    src.at(y, x) = uint8_t(std::clamp(k.bgValue + int(rng() % 5) * 25 - 50 +
                                                          ((x / 4 + y / 3) % 2) * int(rng() % 60), 0, 255));
            TestPlane map(sz[0], sz[1], 0);
            // The side ends of the backing equal the backing here.
            ASSERT_EQ(cdcGetDocEdges(k.backing, k.horizontal, k.uniform, k.sideRange, src.data(), sz[0], sz[1],
                                     src.step, map.data(), sz[0], sz[1], map.step, k.backing, k.bgValue, k.lumDiff,
                                     k.lumVDiff, k.bgValue, k.bgValue, 0, nullptr, nullptr),
                      1);
            // The reference derives its thresholds itself, so a rule changed in cdcGetDocEdges
            // must be changed there as well.
            const TestPlane ref = Reference(src, k);
            for (int y = 0; y < sz[1]; ++y)
                for (int x = 0; x < sz[0]; ++x, seen |= ref.at(y, x))
                    ASSERT_EQ(map.at(y, x), ref.at(y, x))
                        << sz[0] << "x" << sz[1] << " diff " << k.lumDiff << " bg " << k.bgValue << " at " << y << ","
                        << x;
        }
    EXPECT_EQ(seen & 0xE0, 0xE0);
}

}  // namespace
