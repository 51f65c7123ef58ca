// The RGB background estimate on small synthetic pages.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "imagelib/helpers/background_estimate.h"

namespace {

struct Levels {
    int32_t r, g, b;
};

Levels Estimate(const std::vector<uint8_t>& page, int32_t width, int32_t height)
{
    Levels l{-1, -1, -1};
    EXPECT_EQ(EstimateRGBBackground(page.data(), width, height, &l.r, &l.g, &l.b), 0);
    return l;
}

TEST(BackgroundEstimate, EmptyBufferGivesBlack)
{
    const std::vector<uint8_t> none;
    const Levels l = Estimate(none, 0, 0);
    EXPECT_EQ(l.r, 0);
    EXPECT_EQ(l.g, 0);
    EXPECT_EQ(l.b, 0);
    EXPECT_EQ(Estimate(none, -4, -5).r, 0);  // negative sizes hold no pixels either
}

TEST(BackgroundEstimate, OneExactColourIsRepairedAndFound)
{
    const int32_t w = 200, h = 150;  // 30000 pixels, a spike in every channel
    std::vector<uint8_t> page;
    for (int i = 0; i < w * h; ++i) page.insert(page.end(), {230, 225, 220});
    const Levels l = Estimate(page, w, h);
    EXPECT_EQ(l.r, 230);
    EXPECT_EQ(l.g, 225);
    EXPECT_EQ(l.b, 220);
}

// A page of two noisy colours: `share` of the pixels (in a band pattern) take `ink`,
// the rest `paper`; the noise is triangular over -8..8.
std::vector<uint8_t> TwoColourPage(int32_t w, int32_t h, const int (&paper)[3], const int (&ink)[3], int share)
{
    std::vector<uint8_t> page;
    uint32_t s = 7;
    auto noise = [&] {
        s = s * 1664525u + 1013904223u;
        const int a = int(s >> 24) % 9;
        s = s * 1664525u + 1013904223u;
        return a + int(s >> 24) % 9 - 8;
    };
    for (int i = 0; i < w * h; ++i) {
        const bool isInk = (i % w) % 10 < share;
        for (int c = 0; c < 3; ++c) page.push_back(uint8_t((isInk ? ink[c] : paper[c]) + noise()));
    }
    return page;
}

TEST(BackgroundEstimate, NoisyPaperWithText)
{
    const Levels l = Estimate(TwoColourPage(300, 200, {230, 226, 221}, {30, 30, 35}, 2), 300, 200);
    EXPECT_NEAR(l.r, 230, 2);
    EXPECT_NEAR(l.g, 226, 2);
    EXPECT_NEAR(l.b, 221, 2);
}

TEST(BackgroundEstimate, BrightestCleanPeakBeatsTheMode)
{
    // Seven pixels in ten sit around 120 (the first-pass mode), three around 230: the
    // brighter peak stands above a third of the mode's count and is taken.
    const Levels l = Estimate(TwoColourPage(300, 200, {230, 230, 230}, {120, 120, 120}, 7), 300, 200);
    EXPECT_NEAR(l.r, 230, 2);
    EXPECT_NEAR(l.g, 230, 2);
    EXPECT_NEAR(l.b, 230, 2);
}

}  // namespace
