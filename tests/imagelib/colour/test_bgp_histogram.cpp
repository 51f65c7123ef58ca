// The background module's histogram tools: the weighted blur, the peak analysis and the
// document threshold built on them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "imagelib/colour/bgp_histogram.h"
#include "imagelib/colour/bgp_steps.h"

namespace {

// 256 bins with 8 zero bins of margin on each side, as the module's callers lay them out.
struct Hist {
    std::vector<int32_t> store = std::vector<int32_t>(256 + 16, 0);
    int32_t* bins() { return store.data() + 8; }
    void Bell(int32_t centre, double height, double sigma)
    {
        for (int i = 0; i < 256; ++i)
            bins()[i] += int32_t(height * std::exp(-0.5 * (i - centre) * (i - centre) / (sigma * sigma)));
    }
};

BgpPeakQuery Query(int32_t peakMin = 100, int32_t binMin = 10, int32_t scoreMin = 500)
{
    return {peakMin, binMin, scoreMin, 15};
}

TEST(BgpHistogram, BlurWeightsAndLimits)
{
    Hist h;
    h.bins()[100] = 16384;
    h.bins()[-1] = 999;  // margin bins are cleared before they are read
    Hist out;
    ASSERT_EQ(bgpGaussianBlur(h.bins(), out.bins(), 256, 8, 1, true, 0), 1);
    EXPECT_EQ(out.bins()[100], 13073);
    EXPECT_EQ(out.bins()[99], 1769);
    EXPECT_EQ(out.bins()[101], 1769);
    EXPECT_EQ(out.bins()[0], 0);
    EXPECT_EQ(h.bins()[-1], 0);

    // In place, and only bins above the floor when not smoothing all.
    h.bins()[10] = 5;
    ASSERT_EQ(bgpGaussianBlur(h.bins(), h.bins(), 256, 8, 1, false, 5), 1);
    EXPECT_EQ(h.bins()[100], 13073);
    EXPECT_EQ(h.bins()[99], 0);
    EXPECT_EQ(h.bins()[10], 5);

    EXPECT_EQ(bgpGaussianBlur(h.bins(), out.bins(), 256, 8, 9, true, 0), -2);
    EXPECT_EQ(bgpGaussianBlur(h.bins(), out.bins(), 256, 7, 8, true, 0), -2);  // size 8 has 9 taps
    EXPECT_EQ(bgpGaussianBlur(h.bins(), out.bins(), 256, 0, 0, true, 0), 1);   // size 0 copies
    EXPECT_EQ(out.bins()[100], 13073);
}

TEST(BgpHistogram, BestAndSecondPeak)
{
    Hist h;
    h.Bell(60, 2000, 6);
    h.Bell(190, 5000, 8);
    BgpPeakInfo info;
    BgpPeakQuery q = Query();
    q.wantExtremes = true;
    ASSERT_EQ(bgpGetCOIInfo(h.bins(), 256, q, &info), 1);
    EXPECT_EQ(info.found, 1);
    EXPECT_EQ(info.peakCount, 2);
    EXPECT_NEAR(info.position, 190, 1);
    EXPECT_GT(info.leftWidth, 10);
    EXPECT_GT(info.rightWidth, 10);
    EXPECT_EQ(info.hasSecond, 1);
    EXPECT_NEAR(info.secondPosition, 60, 1);
    EXPECT_NEAR(info.secondRatio, 30, 2);  // the areas: 2000 x 6 against 5000 x 8
    EXPECT_NEAR(info.firstPeak, 60, 1);
    EXPECT_NEAR(info.lastPeak, 190, 1);

    // Target mode reports the peak whose valleys enclose the target.
    q.target = true, q.targetValue = 70;
    BgpPeakInfo target;
    ASSERT_EQ(bgpGetCOIInfo(h.bins(), 256, q, &target), 1);
    EXPECT_EQ(target.found, 1);
    EXPECT_NEAR(target.position, 60, 1);
    EXPECT_EQ(target.hasSecond, 0);
}

TEST(BgpHistogram, RisingEndAndNoPeak)
{
    // Still rising at bin 255: a peak at 255 closed by a valley at 255.
    Hist h;
    for (int i = 200; i < 256; ++i) h.bins()[i] = (i - 199) * 40;
    BgpPeakInfo info;
    ASSERT_EQ(bgpGetCOIInfo(h.bins(), 256, Query(), &info), 1);
    EXPECT_EQ(info.found, 1);
    EXPECT_EQ(info.peakCount, 1);
    EXPECT_EQ(info.position, 255);
    EXPECT_EQ(info.rightWidth, 0);

    // Nothing reaches the peak minimum: no output is touched but the extremes.
    Hist low;
    low.Bell(128, 50, 5);
    BgpPeakInfo none;
    none.position = 77;
    BgpPeakQuery q = Query();
    q.wantExtremes = true;
    ASSERT_EQ(bgpGetCOIInfo(low.bins(), 256, q, &none), 1);
    EXPECT_EQ(none.found, 0);
    EXPECT_EQ(none.position, 77);
    EXPECT_EQ(none.firstPeak, -1);
    EXPECT_EQ(none.lastPeak, 256);
    EXPECT_EQ(bgpGetCOIInfo(nullptr, 256, q, &none), -2);
}

// A page of paper with dark strokes covering `inkShare` percent of its rows.
std::vector<uint8_t> PaperPage(int32_t w, int32_t h, int32_t channels, uint8_t paper, uint8_t ink, int inkShare)
{
    std::vector<uint8_t> page(size_t(w) * h * channels, paper);
    for (int32_t y = 0; y < h; ++y)
        if (y % 100 < inkShare)
            for (int32_t x = 0; x < w * channels; ++x) page[size_t(y) * w * channels + x] = ink;
    return page;
}

TEST(BgpDocThreshold, PaperFootAndFallBack)
{
    const BgpDocThreshold background{false, 0, 0.2, 100, 80, 224, 32, 16};
    // Colour paper at 200 with 20 % ink at 30: the paper peak covers 80 % and its left foot
    // lies just below it.
    const auto page = PaperPage(400, 400, 3, 200, 30, 20);
    int32_t found = 7;
    uint8_t level = 80;
    ASSERT_EQ(bgpDetectDocThreshold(background, {page.data(), 3, 1, 400, 400, 1200, 200, 200}, 8, &found, &level),
              1);
    EXPECT_EQ(found, 1);
    EXPECT_GT(level, 150);
    EXPECT_LT(level, 200);

    // Paper above the upper limit is not accepted: the default stays.
    const auto white = PaperPage(400, 400, 1, 250, 30, 5);
    found = 7, level = 80;
    ASSERT_EQ(bgpDetectDocThreshold(background, {white.data(), 1, 0, 400, 400, 400, 200, 200}, 8, &found, &level), 1);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(level, 80);

    // A page narrower than a grid cell has no samples.
    found = 7;
    ASSERT_EQ(bgpDetectDocThreshold(background, {white.data(), 1, 0, 1, 400, 1, 300, 200}, 8, &found, &level), 1);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(bgpDetectDocThreshold(background, {white.data(), 2, 0, 400, 400, 400, 200, 200}, 8, &found, &level),
              -2);
}

TEST(BgpDocThreshold, AutoThresholdEntry)
{
    const auto page = PaperPage(400, 400, 1, 200, 30, 20);
    int32_t found = 0, level = 80;
    EXPECT_EQ(KZBGPAutoThreshold(page.data(), 8, 1, 0, 400, 400, 400, 200, 200, 1, 300, &found, &level), -2);
    EXPECT_EQ(KZBGPAutoThreshold(page.data(), 8, 2, 0, 400, 400, 400, 200, 200, 0, 0, &found, &level), -4);
    EXPECT_EQ(KZBGPAutoThreshold(page.data(), 8, 1, 0, 100, 100, 100, 200, 200, 0, 0, &found, &level), 2);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(level, 80);
    ASSERT_EQ(KZBGPAutoThreshold(page.data(), 8, 1, 0, 400, 400, 400, 200, 200, 0, 0, &found, &level), 1);
    EXPECT_EQ(found, 1);
    EXPECT_GT(level, 150);
    EXPECT_LT(level, 200);
    // A floor above the paper leaves no sample: not found, the default 127.
    ASSERT_EQ(KZBGPAutoThreshold(page.data(), 8, 1, 0, 400, 400, 400, 200, 200, 1, 210, &found, &level), 1);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(level, 127);
}

}  // namespace
