// The RGB background estimate on small synthetic pages.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "imagelib/interface/helpers/background_estimate.h"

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

TEST(BackgroundEstimate, NoisyPaperWithText)
{
    const int32_t w = 300, h = 200;
    std::vector<uint8_t> page;
    uint32_t s = 7;
    auto noise = [&] {
        s = s * 1664525u + 1013904223u;
        const int a = int(s >> 24) % 9;
        s = s * 1664525u + 1013904223u;
        return a + int(s >> 24) % 9 - 8;  // triangular, -8..8
    };
    for (int i = 0; i < w * h; ++i) {
        const bool text = (i / w) % 10 < 2 && (i % w) % 7 < 4;
        const int base[3] = {text ? 30 : 230, text ? 30 : 226, text ? 35 : 221};
        for (int c = 0; c < 3; ++c) page.push_back(uint8_t(base[c] + noise()));
    }
    const Levels l = Estimate(page, w, h);
    EXPECT_NEAR(l.r, 230, 2);
    EXPECT_NEAR(l.g, 226, 2);
    EXPECT_NEAR(l.b, 221, 2);
}

}  // namespace
