// The built-in halftone patterns through the ordered-dither stage: every pattern renders
// 65 even gray steps, the screens have the shapes they are named for, and no two
// designed patterns are the same.

#include <array>
#include <cstring>
#include <set>

#include "driver/pipeline/stages/halftone_table.h"
#include "tests/driver/pipeline/stage_runner.h"

namespace {

using Mask = std::array<bool, 64>;

// Black cells of one 8 x 8 tile of a flat page at the given gray level.
Mask Dither(unsigned pattern, BYTE level)
{
    CImageProcess_Parameter_G8ToHalftone param{};
    param.Pixel = 8;
    param.bTableIndex = static_cast<BYTE>(pattern);
    StageRunner runner(IMAGE_PROCESS_G8_TO_HALFTONE, param);
    const Bytes out = runner.Page(Bytes(64, level), 8);
    Mask m{};
    for (size_t i = 0; i < 64 && out.size() == 8; ++i) m[i] = (out[i / 8] >> (7 - i % 8)) & 1;
    return m;
}

int Count(const Mask& m)
{
    int n = 0;
    for (bool b : m) n += b;
    return n;
}

// The tile of the lightest gray level that blackens n cells.
Mask WithCoverage(unsigned pattern, int n)
{
    for (int level = 255; level >= 0; --level) {
        const Mask m = Dither(pattern, static_cast<BYTE>(level));
        if (Count(m) == n) return m;
    }
    ADD_FAILURE() << "pattern " << pattern << " never blackens " << n << " cells";
    return Mask{};
}

// 4-connected groups of black cells on the repeating tile.
int Groups(Mask m)
{
    int groups = 0;
    for (int start = 0; start < 64; ++start) {
        if (!m[start]) continue;
        ++groups;
        int stack[64], top = 0;
        stack[top++] = start;
        m[start] = false;
        while (top) {
            const int i = stack[--top], r = i / 8, c = i % 8;
            const int next[4] = {((r + 1) % 8) * 8 + c, ((r + 7) % 8) * 8 + c, r * 8 + (c + 1) % 8, r * 8 + (c + 7) % 8};
            for (int j : next)
                if (m[j]) {
                    m[j] = false;
                    stack[top++] = j;
                }
        }
    }
    return groups;
}

const unsigned kDesigned[] = {0, 1, 2, 3, 4, 5, 6, 7, 13, 14};

TEST(HalftonePatterns, EveryPatternRendersSixtyFiveEvenSteps)
{
    for (unsigned p : kDesigned) {
        std::set<int> coverages;
        int previous = 64;
        for (int level = 0; level < 256; ++level) {
            const int n = Count(Dither(p, static_cast<BYTE>(level)));
            EXPECT_LE(n, previous) << "pattern " << p << " level " << level;
            previous = n;
            coverages.insert(n);
        }
        EXPECT_EQ(coverages.size(), 65u) << "pattern " << p;
        EXPECT_EQ(Count(Dither(p, 0)), 64) << p;
        EXPECT_EQ(Count(Dither(p, 255)), 0) << p;
        EXPECT_NEAR(Count(Dither(p, 128)), 32, 1) << p;
        EXPECT_NEAR(Count(Dither(p, 64)), 48, 2) << p;
    }
    // The screens keep clear of the extremes: light gray still prints nothing, dark
    // gray already prints solid.
    for (unsigned p = 0; p < 8; ++p) {
        EXPECT_EQ(Count(Dither(p, 15)), 64) << p;
        EXPECT_EQ(Count(Dither(p, 246)), 0) << p;
    }
}

TEST(HalftonePatterns, ScreensHaveTheirShapes)
{
    // Clustered dots at a quarter: one solid dot per dot centre.
    const struct {
        unsigned pattern;
        int dots;
    } clustered[] = {{0, 1}, {1, 2}, {2, 4}, {7, 1}};
    for (const auto& c : clustered) EXPECT_EQ(Groups(WithCoverage(c.pattern, 16)), c.dots) << c.pattern;

    // Line screens at half: whole lines in their direction.
    const Mask rows = WithCoverage(3, 32), columns = WithCoverage(4, 32);
    const Mask rising = WithCoverage(5, 8), falling = WithCoverage(6, 8);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            EXPECT_EQ(rows[r * 8 + c], rows[r * 8]) << r << "," << c;
            EXPECT_EQ(columns[r * 8 + c], columns[c]) << r << "," << c;
            EXPECT_EQ(rising[r * 8 + c], (r + c) % 8 == 3) << r << "," << c;
            EXPECT_EQ(falling[r * 8 + c], r == c) << r << "," << c;
        }

    // Dispersed dither at a quarter: no two black cells touch.
    for (unsigned p : {13u, 14u, 15u}) EXPECT_EQ(Groups(WithCoverage(p, 16)), 16) << p;
}

TEST(HalftonePatterns, DesignedPatternsDifferAndRepeatsFollowTheirSource)
{
    const unsigned all[] = {0, 1, 2, 3, 4, 5, 6, 7, 13, 14, 15};
    for (unsigned a : all)
        for (unsigned b : all)
            if (a < b) {
                EXPECT_NE(std::memcmp(&CImageProcess_HalftoneTable[a], &CImageProcess_HalftoneTable[b], 64), 0)
                    << a << " and " << b;
            }
    const unsigned source[] = {3, 4, 5, 6, 0};
    for (unsigned k = 0; k < 5; ++k)
        EXPECT_EQ(std::memcmp(&CImageProcess_HalftoneTable[8 + k], &CImageProcess_HalftoneTable[source[k]], 64), 0)
            << 8 + k;
}

}  // namespace
