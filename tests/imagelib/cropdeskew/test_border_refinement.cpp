// The right border placed on the sheet's edge from the source's profile across it, over
// the backings a feeder shows beside the sheet: the edge is where the paper starts, not a
// thin line in the backing or its shadow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagelib/cropdeskew/border_refinement.h"

namespace {

constexpr int kW = 300, kH = 200, kEdge = 150;  // paper in columns [0, kEdge)

struct ProfileCase {
    const char* name;
    int backing;      // level beyond the shadow
    int shadow;       // shadow width in pixels, darkest (110) at the edge
    int streak;       // column of a one-pixel dark line down the backing, 0 for none
    double foundAt;   // where the border search left the right border
};

class RightBorder : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(RightBorder, LiesOnThePaperEdge)
{
    const ProfileCase& c = GetParam();
    std::vector<uint8_t> gray(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            int v = 238;
            if (x >= kEdge) {
                const int d = x - kEdge;
                v = d < c.shadow ? 110 + (c.backing - 110) * d / c.shadow : c.backing;
            }
            if (c.streak && x == c.streak) v -= 60;
            gray[size_t(y) * kW + x] = uint8_t(v);
        }
    BorderSource src;
    src.pixels = gray.data();
    src.width = kW, src.height = kH, src.bytesPerLine = kW;
    BorderLines lines{10, 10, c.foundAt, kH - 10};
    const int moved = cdcRefineBorderLines(src, 0.0, 60, 2, &lines);
    EXPECT_TRUE(moved & 4);
    EXPECT_NEAR(kEdge, lines.right, 1.0);
}

INSTANTIATE_TEST_SUITE_P(BorderRefinement, RightBorder,
                         ::testing::Values(ProfileCase{"black_backing", 12, 1, 0, 156},
                                           ProfileCase{"white_backing_shadow", 216, 40, 0, 185},
                                           // A sensor streak in the shadow, 48 px out: the
                                           // rise after it held and was taken for the edge.
                                           ProfileCase{"streak_in_the_shadow", 216, 60, 198, 182},
                                           ProfileCase{"streak_on_the_backing", 216, 20, 200, 175}),
                         [](const ::testing::TestParamInfo<ProfileCase>& i) { return std::string(i.param.name); });

}  // namespace
