// The direction map of a character mask: which runs are long and dominant enough to
// mark, and runs that touch the mask's first row or last column.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/orientation/cjk_stroke_direction_map.h"

namespace {

constexpr int kSide = 16;

struct Case {
    const char* name;
    int r, c, dr, dc, n;  // an ink run from (r, c), n pixels moving (dr, dc)
    uint8_t code;
    std::vector<int> marked;  // positions along the run that get the code
};

TEST(CjkStrokeDirectionMap, LongDominantRunsAreMarked)
{
    const Case cases[] = {
        {"vertical rows 1..10", 1, 5, 1, 0, 10, kDirVertical, {8, 9}},
        {"vertical rows 1..8", 1, 5, 1, 0, 8, kDirVertical, {}},
        {"vertical from row 0", 0, 5, 1, 0, 11, kDirVertical, {}},
        {"horizontal of 10", 5, 2, 0, 1, 10, kDirHorizontal, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"horizontal to the last column", 5, 6, 0, 1, 10, kDirHorizontal, {}},
        {"rising of 6", 2, 8, 1, -1, 6, kDirRising, {4, 5}},
        {"falling of 6", 2, 3, 1, 1, 6, kDirFalling, {4, 5}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> mask(kSide * kSide, 0), map(kSide * kSide, 7);
        for (int k = 0; k < c.n; ++k) mask[(c.r + c.dr * k) * kSide + c.c + c.dc * k] = 255;
        StrokeAnalysis(mask.data(), map.data(), kSide, kSide, kSide);
        std::vector<uint8_t> want(kSide * kSide, 7);
        for (int k : c.marked) want[(c.r + c.dr * k) * kSide + c.c + c.dc * k] = c.code;
        EXPECT_EQ(map, want) << c.name;
    }
}

TEST(CjkStrokeDirectionMap, MasksTooSmallToVisitAreLeftAlone)
{
    std::vector<uint8_t> mask(2 * 8, 255), map(2 * 8, 7);
    StrokeAnalysis(mask.data(), map.data(), 8, 2, 8);
    EXPECT_EQ(map, std::vector<uint8_t>(2 * 8, 7));
}

}  // namespace
