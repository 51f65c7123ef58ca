// Shadow bands across a found border: flat profiles, a sharp fall, too few points, and
// a band judged by its mean luminance.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/cropdeskew/border_shadow.h"

namespace {

constexpr ShadowTBThresholds kTop{4, 4, 6, 10, 18, 16, 40, 3};
constexpr ShadowLRThresholds kSide{4, 4, 18, 16, 40};

// A 100 x 100 luminance sample whose rows (or columns) follow `level(position)` where
// position counts from row (column) 50, with 20 straight border points.
struct ShadowSample {
    std::vector<uint8_t> lum = std::vector<uint8_t>(100 * 100);
    std::vector<int32_t> points, offsets = std::vector<int32_t>(100, 0);
    ShadowProfileArgs args{};

    template <typename Level>
    ShadowSample(bool rows, Level level, int pointCount = 20)
    {
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) lum[size_t(y) * 100 + x] = uint8_t(level((rows ? y : x) - 50));
        for (int i = 0; i < pointCount; ++i) points.push_back(40 + i);
        args = {lum.data(), 100, 100, 100, pointCount, points.data(), offsets.data(), 8, 8, 8, rows ? 5 : 2};
    }
};

TEST(BorderShadow, FlatProfileHasNoBand)
{
    int32_t result = 7;
    const ShadowSample flatRows(true, [](int) { return 180; });
    EXPECT_EQ(cdcDetectShadowTB(1, &result, flatRows.args, 50, kTop), 1);
    EXPECT_EQ(result, 0);
    const ShadowSample flatColumns(false, [](int) { return 180; });
    for (int mode : {0, 1}) {
        result = 7;
        EXPECT_EQ(cdcDetectShadowLR(1, mode, &result, flatColumns.args, 50, kSide), 1);
        EXPECT_EQ(result, 0);
    }
}

TEST(BorderShadow, SharpFallEndsTheBandOneAfterIt)
{
    // Means fall by 100 at position 3 below the top border, then stay: width 4.
    const ShadowSample s(true, [](int l) { return l < 3 ? 200 : 100; });
    int32_t result = 0;
    ASSERT_EQ(cdcDetectShadowTB(1, &result, s.args, 50, kTop), 1);
    EXPECT_EQ(result, -4);
    // Upwards from a bottom border at row 50 the same band lies above it.
    const ShadowSample up(true, [](int l) { return l > -3 ? 200 : 100; });
    ASSERT_EQ(cdcDetectShadowTB(-1, &result, up.args, 50, kTop), 1);
    EXPECT_EQ(result, -4);
}

TEST(BorderShadow, TooFewPointsOrNoImage)
{
    const ShadowSample few(true, [](int) { return 180; }, 7);  // 8 columns wanted
    int32_t result = 7;
    EXPECT_EQ(cdcDetectShadowTB(1, &result, few.args, 50, kTop), kCdcNoShadow);
    EXPECT_EQ(result, 0);
    const ShadowSample s(false, [](int) { return 180; });
    ShadowProfileArgs outside = s.args;
    EXPECT_EQ(cdcDetectShadowLR(1, 0, &result, outside, 500, kSide), kCdcNoShadow);  // all off the image
    outside.lum = nullptr;
    EXPECT_EQ(cdcDetectShadowLR(1, 0, &result, outside, 50, kSide), -2);
    EXPECT_EQ(cdcDetectShadowLR(1, 0, nullptr, s.args, 50, kSide), -2);
}

TEST(BorderShadow, SideBandCountsOnlyWhenDarkEnough)
{
    struct Case {
        const char* what;
        int start;  // level at the border, falling by 10 a position inside it
        int mode;
        int width;
    } cases[] = {
        {"dark band to the profile's end", 130, 0, -8},
        {"band brighter than 105 on average", 200, 0, 0},
        {"corner check takes any dark run", 200, 1, -8},
    };
    for (const Case& k : cases) {
        const ShadowSample s(false, [&](int l) { return l <= 0 ? k.start : k.start - 10 * l; });
        int32_t result = 1;
        ASSERT_EQ(cdcDetectShadowLR(1, k.mode, &result, s.args, 50, kSide), 1) << k.what;
        EXPECT_EQ(result, k.width) << k.what;
    }
}

}  // namespace
