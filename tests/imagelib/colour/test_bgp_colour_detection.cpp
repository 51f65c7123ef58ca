// The colour-detection entries: the wrapper's checks, the dominant colour that crop and
// deskew asks for, the foreground with its region-of-interest mask, and colour kinds.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/colour/bgp_detect.h"

namespace {

constexpr int kW = 300, kH = 300;

// White paper with red bars in the upper and blue bars in the lower half, 8 rows of 16.
std::vector<uint8_t> BarPage()
{
    std::vector<uint8_t> p(size_t(kW) * kH * 3, 245);
    for (int y = 20; y < kH - 20; ++y)
        for (int x = 20; x < kW - 20; ++x) {
            if (y % 16 >= 8) continue;
            uint8_t* px = &p[(size_t(y) * kW + x) * 3];
            if (y < kH / 2)
                px[0] = 200, px[1] = 30, px[2] = 40;
            else
                px[0] = 30, px[1] = 50, px[2] = 190;
        }
    return p;
}

struct Call {
    int64_t max = 5, w = kW, h = kH, res = 100, detect = 100, mode = 0, fgOnly = 0, perf = 1, roiStride = 0;
    bool roi = false;
};

struct Outcome {
    int64_t msg, status, count;
    std::vector<BGPColor> colours;
    std::vector<uint8_t> roi;
};

Outcome Detect(const std::vector<uint8_t>& page, const Call& c)
{
    Outcome o{1, 1, -1, std::vector<BGPColor>(16), std::vector<uint8_t>(size_t(kW) * kH, 0)};
    o.msg = bgpColorDetection(&o.count, c.max, o.colours.data(), page.data(), 24, 1, c.w, c.h, c.w * 3, c.res,
                              c.res, c.detect, c.mode, c.fgOnly, c.perf, 128, 10, 20, 0,
                              c.roi ? o.roi.data() : nullptr, c.roiStride, &o.status);
    return o;
}

TEST(BgpColorDetection, WrapperChecks)
{
    const std::vector<uint8_t> page = BarPage();
    const struct {
        const char* what;
        void (*change)(Call&);
        int64_t msg, status;
    } cases[] = {
        {"no colours asked", [](Call& c) { c.max = 0, c.w = 0; }, 0, 0},
        {"17 colours", [](Call& c) { c.max = 17; }, -4003, -1007},
        {"under an inch", [](Call& c) { c.w = 100, c.h = 100, c.res = 200; }, 0, -1024},
        {"detect resolution 40", [](Call& c) { c.detect = 40; }, -4003, -1007},
        {"mode 6", [](Call& c) { c.mode = 6; }, -4003, -1007},
        {"foreground without mask, stride 0", [](Call& c) { c.fgOnly = 1; }, 0, 0},
        {"foreground without mask, stride given", [](Call& c) { c.fgOnly = 1, c.roiStride = kW; }, -4003, -1007},
        {"foreground with a short mask stride", [](Call& c) { c.fgOnly = 1, c.roi = true, c.roiStride = 10; },
         -4003, -1007},
        {"performance mode 3", [](Call& c) { c.perf = 3; }, -4003, -1007},
    };
    for (const auto& k : cases) {
        Call c;
        k.change(c);
        const Outcome o = Detect(page, c);
        EXPECT_EQ(o.msg, k.msg) << k.what;
        EXPECT_EQ(o.status, k.status) << k.what;
        if (o.msg != 0 || o.status != 0) {
            EXPECT_EQ(o.count, 0) << k.what;
        }
    }
}

TEST(BgpColorDetection, ColoursOfTheForeground)
{
    const std::vector<uint8_t> page = BarPage();
    Call c;
    c.fgOnly = 1, c.roi = true, c.roiStride = kW;
    const Outcome o = Detect(page, c);
    ASSERT_EQ(o.msg, 0);
    // The blur leaves each bar's edge rows a lighter shade of their own; the bars' cores
    // are the two largest colours.
    ASSERT_GE(o.count, 2);
    const BGPColor* red = o.colours[0].R > o.colours[0].B ? &o.colours[0] : &o.colours[1];
    const BGPColor* blue = red == &o.colours[0] ? &o.colours[1] : &o.colours[0];
    EXPECT_NEAR(red->R, 200, 8);
    EXPECT_NEAR(red->G, 30, 8);
    EXPECT_NEAR(blue->B, 190, 8);
    EXPECT_NEAR(blue->R, 30, 8);
    // The ROI mask: paper 0, each bar pixel its colour's number.
    EXPECT_EQ(o.roi[0], 0);
    EXPECT_EQ(o.roi[size_t(35) * kW + 100], red->lIndex);
    EXPECT_EQ(o.roi[size_t(243) * kW + 100], blue->lIndex);
}

TEST(BgpColorDetection, DominantColourForCropAndDeskew)
{
    // The whole page as candidates, one record: the paper.
    const std::vector<uint8_t> page = BarPage();
    BGPParameter p{};
    p.lMode = 3;
    BGPColorInfo one{};
    int32_t count = 0;
    const auto dominant = [&](const std::vector<uint8_t>& on) {
        return KZBGPColorDetection(&p, &count, 1, &one, on.data(), 8, 3, 1, kW, kH, kW * 3, 100, 100, 100, 0, nullptr,
                                   0, 0, nullptr, 0);
    };
    ASSERT_EQ(dominant(page), 1);
    ASSERT_EQ(count, 1);
    EXPECT_NEAR(one.R, 245, 4);
    EXPECT_NEAR(one.G, 245, 4);
    EXPECT_NEAR(one.B, 245, 4);

    // Mode 8 with range 20: a page dark everywhere but a patch keeps only the patch.
    std::vector<uint8_t> dark(size_t(kW) * kH * 3, 10);
    for (int y = 100; y < 200; ++y)
        for (int x = 0; x < kW; ++x) dark[(size_t(y) * kW + x) * 3 + 1] = 180;
    p.lMode = 8, p.lColorDetectRange = 20;
    ASSERT_EQ(dominant(dark), 1);
    ASSERT_EQ(count, 1);
    EXPECT_NEAR(one.G, 180, 6);
    EXPECT_NEAR(one.R, 10, 6);
}

}  // namespace
