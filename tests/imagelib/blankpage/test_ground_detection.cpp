// Ground detection of the older analysers: the light corner, pages with no ground, the
// peak and the spread of its histogram; and the two small helpers.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/blankpage/ground_detection.h"

namespace {

struct Ground {
    int32_t level;
    uint64_t height;
    uint8_t spread;
};

Ground Find(const std::vector<uint8_t>& px, uint64_t w, uint64_t h, uint16_t mode = 8)
{
    Ground g{0, 0, 200};  // 200: untouched
    g.level = find_ground(px.data(), w, h, mode, &g.height, &g.spread);
    return g;
}

// w x h gray page with the given level everywhere and the last pixel dark (the corner test
// passes on to the histogram).
std::vector<uint8_t> Page(uint64_t w, uint64_t h, uint8_t level, uint8_t corner = 20)
{
    std::vector<uint8_t> px(w * h, level);
    px.back() = corner;
    return px;
}

TEST(GroundDetection, LightCornerAndNoGround)
{
    std::vector<uint8_t> light(50 * 40, 30);
    light.back() = 129;
    Ground g = Find(light, 50, 40);
    EXPECT_EQ(g.level, 129);
    EXPECT_EQ(g.height, 40u);
    EXPECT_EQ(g.spread, 200) << "the corner path leaves the spread alone";

    // white on far more than two thirds of the samples, dark corner: no ground
    std::vector<uint8_t> white = Page(30, 30, 255);
    for (int i = 0; i < 200; ++i) white[size_t(i)] = 40;
    g = Find(white, 30, 30);
    EXPECT_EQ(g.level, -1);
    EXPECT_EQ(g.spread, 200);

    // a peak of 10 samples is no ground even alone
    std::vector<uint8_t> tiny(10, 90);
    EXPECT_EQ(Find(tiny, 10, 1).level, -1);
    std::vector<uint8_t> eleven(11, 90);
    EXPECT_EQ(Find(eleven, 11, 1).level, 90);
}

TEST(GroundDetection, PeakTiesAndSpread)
{
    // two levels with equal counts: the lower wins; 0 on both sides of the peak: spread 0
    std::vector<uint8_t> tie(40 * 10, 100);
    for (size_t i = 0; i + 1 < tie.size() / 2; ++i) tie[i] = 60;
    tie.back() = 60;  // the dark corner makes 200 of each
    const Ground t = Find(tie, 40, 10);
    EXPECT_EQ(t.level, 60);
    EXPECT_EQ(t.spread, 0);

    // every level from 20 to 120 filled, 70 the most: the walk never stops, 58
    std::vector<uint8_t> wide;
    for (int v = 20; v <= 120; ++v)
        for (int n = 0; n < (v == 70 ? 30 : 2); ++n) wide.push_back(uint8_t(v));
    wide.push_back(20);
    const Ground w = Find(wide, 77, 3);
    EXPECT_EQ(w.level, 70);
    EXPECT_EQ(w.spread, 58);

    // neighbours filled 4 levels down, 6 levels up: the walk stops at d = 5, spread 12
    std::vector<uint8_t> narrow(20, 100);
    for (int v : {96, 97, 98, 99, 101, 102, 103, 104, 105, 106}) narrow.push_back(uint8_t(v));
    narrow.push_back(100);
    EXPECT_EQ(Find(narrow, narrow.size(), 1).spread, 12);

    // a peak at 0 walks its lower side through 255, 254, ...: bin 255 empty stops at once
    std::vector<uint8_t> zero(30, 0);
    zero.push_back(1);
    EXPECT_EQ(Find(zero, zero.size(), 1).spread, 0);
}

TEST(GroundDetection, TrailingGroundRowsAndColour)
{
    // 40 rows of paper at 150 over 20 rows of the dark backing the corner shows
    const uint64_t w = 30, h = 60;
    std::vector<uint8_t> px(w * h, 150);
    for (uint64_t i = 40 * w; i < w * h; ++i) px[i] = 10;
    Ground g = Find(px, w, h);
    EXPECT_EQ(g.height, 40u);
    EXPECT_EQ(g.level, 150);

    std::vector<uint8_t> rgb(w * h * 3, 0);
    for (uint64_t i = 0; i < 40 * w; ++i) {
        rgb[3 * i] = 90;
        rgb[3 * i + 1] = 120;
        rgb[3 * i + 2] = 150;
    }
    g = Find(rgb, w, h, 24);
    EXPECT_EQ(g.level, 120);
    EXPECT_EQ(g.height, 40u);
}

TEST(GroundDetection, Helpers)
{
    const std::pair<double, int32_t> rounding[] = {{2.5, 3}, {2.49, 2}, {-0.7, 0}, {-2.7, -2}, {1e300, INT32_MAX}};
    for (auto [v, r] : rounding) EXPECT_EQ(round_half_up(v), r) << v;
    EXPECT_EQ(byte_bit(0x1A5, 0), 1);
    EXPECT_EQ(byte_bit(0x1A5, 1), 0);
    EXPECT_EQ(byte_bit(0x1A5, 7), 1);
    EXPECT_EQ(byte_bit(0x1A5, 8), 0);
    EXPECT_EQ(byte_bit(0x1A5, -1), 0);
}

}  // namespace
