// The depth profile of an edge with no position, and of lengths without a median window:
// the profile writes nothing and succeeds, where a count below one must not size an array
// or a copy, and a negative window must not size the working block.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "imagelib/cropdeskew/dark_rim_depths.h"

namespace {

struct DepthCase {
    const char* name;
    int32_t length;
    int32_t medianWindow;  // Wm
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class DarkRimDepthsOfDegenerateEdges : public testing::TestWithParam<DepthCase> {};

TEST_P(DarkRimDepthsOfDegenerateEdges, WritesNothingAndSucceeds)
{
    const DepthCase& c = GetParam();
    std::vector<uint8_t> image(64 * 64, 0);
    const int32_t order[3] = {0, 1, 2};
    const DarkRimEdge edge{image.data(), 1, order, nullptr, c.length, 1, 1, 64, 64};
    const DarkRimTone tone{nullptr, nullptr, nullptr, 128, 0, nullptr};
    DarkRimLengths lengths = cdcDarkRimLengths(300, 300, 0.05);
    lengths.Wm = c.medianWindow;
    const DarkRimPixels px{edge, tone};
    const int32_t sentinel = -7;
    std::vector<int32_t> depths(64, sentinel);
    ASSERT_EQ(cdcDarkRimDepths(px, lengths, depths.data()), 1);
    // Positions 0 .. length - 1 take a depth; every cell past them stays as it was.
    for (size_t i = size_t(std::max(c.length, 0)); i < depths.size(); ++i)
        EXPECT_EQ(depths[i], sentinel) << i;
}

INSTANTIATE_TEST_SUITE_P(Edges, DarkRimDepthsOfDegenerateEdges,
                         testing::Values(DepthCase{"NoPosition", 0, 3}, DepthCase{"NegativeLength", -1, 3},
                                         DepthCase{"FarNegativeLength", -64, 3},
                                         DepthCase{"NoWindow", 40, 0}, DepthCase{"NegativeWindow", 40, -3},
                                         DepthCase{"NoPositionNegativeWindow", 0, -3}),
                         [](const testing::TestParamInfo<DepthCase>& info) { return std::string(info.param.name); });

}  // namespace
