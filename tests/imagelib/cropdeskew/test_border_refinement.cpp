// The right border placed on the sheet's edge from the source's profile across it, over
// the backings a feeder shows beside the sheet (dark, a white plate with the shadow the
// sheet casts, line pairs): the edge is where the paper starts, not a thin line in the
// backing or its shadow, wherever the searches left the border within reach.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "imagelib/cropdeskew/border_refinement.h"

namespace {

constexpr int kW = 300, kH = 200, kEdge = 150;  // paper in columns [0, kEdge)

enum class Outside { kLinearShadow, kCastShadow, kLinePairs, kRim };

struct ProfileCase {
    const char* name;
    int backing;      // level beyond the shadow
    int shadow;       // shadow width in pixels, darkest (110) at the edge
    int streak;       // column of a one-pixel dark line down the backing, 0 for none
    double foundAt;   // where the border search left the right border
    Outside outside = Outside::kLinearShadow;
    double hold = 2;  // the paper's least depth (the engine's two sample steps)
    int width = kW;   // of the image
    int paper = 238;
};

// What lies d pixels outside the paper: a shadow fading linearly into the backing; the
// shadow a sheet casts on a white plate (as the page generator draws it at 300 dpi); or
// a plate of line pairs a pixel each, as at 150 dpi, running along the border.
int OutsideLevel(const ProfileCase& c, int d)
{
    switch (c.outside) {
    case Outside::kCastShadow: return int(238 * (1 - 0.55 * std::exp(-d / 25.0)));
    case Outside::kLinePairs: return d % 2 ? 186 : 27;
    case Outside::kRim: return d < 5 ? 180 : c.backing;
    case Outside::kLinearShadow: break;
    }
    return d < c.shadow ? 110 + (c.backing - 110) * d / c.shadow : c.backing;
}

class RightBorder : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(RightBorder, LiesOnThePaperEdge)
{
    const ProfileCase& c = GetParam();
    std::vector<uint8_t> gray(size_t(c.width) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < c.width; ++x) {
            int v = x < kEdge ? c.paper : OutsideLevel(c, x - kEdge);
            if (c.streak && x == c.streak) v -= 60;
            gray[size_t(y) * c.width + x] = uint8_t(v);
        }
    BorderSource src;
    src.pixels = gray.data();
    src.width = c.width, src.height = kH, src.bytesPerLine = c.width;
    BorderLines lines{10, 10, c.foundAt, kH - 10};
    const int moved = cdcRefineBorderLines(src, 0.0, 60, c.hold, &lines);
    EXPECT_TRUE(moved & 4);
    EXPECT_NEAR(kEdge, lines.right, 1.0);
}

INSTANTIATE_TEST_SUITE_P(BorderRefinement, RightBorder,
                         ::testing::Values(ProfileCase{"black_backing", 12, 1, 0, 156},
                                           ProfileCase{"white_backing_shadow", 216, 40, 0, 185},
                                           // A sensor streak in the shadow, 48 px out: the
                                           // rise after it held and was taken for the edge.
                                           ProfileCase{"streak_in_the_shadow", 216, 60, 198, 182},
                                           ProfileCase{"streak_on_the_backing", 216, 20, 200, 175},
                                           // Left 45 px out in a cast shadow: the paper's
                                           // level was taken half in the shadow, the shadow
                                           // then looked like a line, and no edge was placed.
                                           ProfileCase{"found_deep_in_a_cast_shadow", 0, 0, 0, 195,
                                                       Outside::kCastShadow, 6},
                                           // The profile would start past the image's side:
                                           // it was given up.
                                           ProfileCase{"found_near_the_image_side", 216, 60, 0, 200,
                                                       Outside::kLinearShadow, 2, 240},
                                           // Stripes along the border: no dark stretch wider
                                           // than a line, so the edge was never placed.
                                           ProfileCase{"line_pairs_along_the_border", 0, 0, 0, 155,
                                                       Outside::kLinePairs, 3},
                                           // A card's edge casts a rim narrower than a line
                                           // on a backing a little darker than the card:
                                           // the rim was passed as a line, no edge placed.
                                           ProfileCase{"rim_of_a_card", 230, 0, 0, 158, Outside::kRim, 6},
                                           // Print dark to the edge on a bright backing: no
                                           // rise into the paper, no edge placed.
                                           ProfileCase{"dark_print_to_the_edge", 236, 0, 0, 158,
                                                       Outside::kLinearShadow, 6, kW, 90}),
                         [](const ::testing::TestParamInfo<ProfileCase>& i) { return std::string(i.param.name); });

}  // namespace
