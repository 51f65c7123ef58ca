// The overlap test of two colours' LCC ranges and their squared distance.
#include <gtest/gtest.h>

#include "imagelib/colour/bgp_detect.h"

namespace {

// Value v and range [v - half, v + half + 1) in every channel.
BGPColorInfo Colour(int32_t l, int32_t c1, int32_t c2, int32_t half)
{
    BGPColorInfo c{};
    const int32_t v[3] = {l, c1, c2};
    // The upper end is exclusive: value 100 with half 10 gives 90 to 111, and 110 is the last
    // value inside.
    for (int k = 0; k < 3; ++k) c.LCC[k] = v[k], c.lLCCRangeL[k] = v[k] - half, c.lLCCRangeH[k] = v[k] + half + 1;
    return c;
}

TEST(BgpColorMerge, OverlapOfRangesDecides)
{
    // A distance of -1 is the start value set in the loop and is expected wherever the colours do
    // not merge.
    struct Case {
        const char* what;
        BGPColorInfo b;
        int32_t channels, merge, distance;
    } cases[] = {
        {"inside", Colour(104, 130, 126, 2), 3, 1, 16 + 4 + 4},
        {"only its start inside", Colour(118, 128, 128, 8), 3, 1, 18 * 18},
        {"only its end inside", Colour(85, 128, 128, 6), 3, 1, 15 * 15},
        {"its start on the exclusive end", Colour(121, 128, 128, 10), 3, 1, 21 * 21},
        {"apart in C2", Colour(100, 128, 160, 4), 3, 0, -1},
        {"apart in C2, one channel", Colour(100, 128, 160, 4), 1, 1, 0},
        {"wider on both sides, value outside", Colour(113, 128, 128, 24), 3, 0, -1},
    };
    // Colour numbers start at 1, so slot 0 is a filler. The first colour's L range is 90 to 111. A
    // second range starting at 111 still merges, but one of 89 to 138 does not, since neither of
    // its ends lies within the first.
    BGPColorInfo table[3] = {{}, Colour(100, 128, 128, 10), {}};
    for (const Case& c : cases) {
        table[2] = c.b;
        // 7 is neither answer, so a flag left unwritten fails the case.
        int32_t merge = 7, distance = -1;
        ASSERT_EQ(bgpColorMerge(1, 2, table, c.channels, &merge, &distance), 1) << c.what;
        EXPECT_EQ(merge, c.merge) << c.what;
        EXPECT_EQ(distance, c.distance) << c.what;
    }
}

TEST(BgpColorMerge, RefusesWithFlagCleared)
{
    BGPColorInfo table[3] = {{}, Colour(100, 128, 128, 10), Colour(100, 128, 128, 10)};
    int32_t merge = 1, distance = 0;
    EXPECT_EQ(bgpColorMerge(1, 2, table, 2, &merge, &distance), -2);
    EXPECT_EQ(merge, 0);
    // The flag is set again because the refusal above cleared it; otherwise the next check would
    // pass without the call doing anything.
    merge = 1;
    EXPECT_EQ(bgpColorMerge(0, 2, table, 3, &merge, &distance), -2);
    EXPECT_EQ(merge, 0);
    EXPECT_EQ(bgpColorMerge(1, 2, nullptr, 3, &merge, &distance), -2);
    EXPECT_EQ(bgpColorMerge(1, 2, table, 3, &merge, nullptr), -2);
}

}  // namespace
