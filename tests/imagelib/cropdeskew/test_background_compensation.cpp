// The backing values followed from the band above a document: the blend, the middle of
// the page and bad columns left out, the strips it does not apply to, and bands that
// cannot be taken.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/cropdeskew/background_compensation.h"

namespace {

// A 300-dpi gray strip of backing at 190 with the document's top corner 1 inch down.
struct Strip {
    static constexpr int kWidth = 2400, kHeight = 600;
    CDCBackground bg;
    CDCIn in;
    CDCInfo info;
    std::vector<uint8_t> px = std::vector<uint8_t>(size_t(kWidth) * kHeight, 190);
    std::vector<uint8_t> columns = std::vector<uint8_t>(kWidth, 255);

    Strip()
    {
        bg.backgroundValA = bg.backgroundValLA = bg.backgroundValRA = 200;
        bg.BackgroundLumDiffA = 20;
        in.XResolution = in.YResolution = 300;
        in.SzEOPGap = 0.5;
        info.SampleResolution = 100;
        info.fScaleX = info.fScaleY = 3.0f;
        info.CroppingInfo.nBorderPos_T_X = 900, info.CroppingInfo.nBorderPos_T_Y = 300;
    }
    void paint(int x0, int x1, uint8_t v)
    {
        for (int y = 0; y < kHeight; ++y)
            for (int x = x0; x < x1; ++x) px[size_t(y) * kWidth + x] = v;
    }
    int run() { return cdcBgCompensation(&bg, &in, &info, px.data(), 8, 1, 0, kWidth, kHeight, kWidth); }
};

TEST(BackgroundCompensation, BlendsTheBandAboveTheDocument)
{
    Strip s;
    ASSERT_EQ(s.run(), 1);
    EXPECT_EQ(s.bg.backgroundValA, 194);  // 200 x 0.4 + 190 x 0.6 + 0.5, truncated
    EXPECT_EQ(s.bg.backgroundValLA, 194);
    EXPECT_EQ(s.bg.backgroundValRA, 194);
}

TEST(BackgroundCompensation, MiddleOfThePageAndBadColumnsNeverSampled)
{
    // Within the tolerance but different: sampled, either would move the mean.
    Strip s;
    s.info.CroppingInfo.nBorderPos_T_X = 1200;  // the band spans the page's middle
    s.paint(1200 - 75, 1200 + 75, 215);         // the middle half inch
    s.paint(1000, 1020, 215);
    s.columns.assign(Strip::kWidth, 255);
    for (int x = 1000; x < 1020; ++x) s.columns[x] = 0;
    s.in.pPOIData = s.columns.data();
    ASSERT_EQ(s.run(), 1);
    EXPECT_EQ(s.bg.backgroundValA, 194);

    // No pixel near the old value: nothing changes.
    Strip far;
    far.paint(0, Strip::kWidth, 120);
    ASSERT_EQ(far.run(), 1);
    EXPECT_EQ(far.bg.backgroundValA, 200);
}

// Flags made for a narrower strip are not read past their end (nor used).
TEST(BackgroundCompensation, ColumnFlagsOfAnotherWidthAreNotRead)
{
    Strip s;
    std::vector<uint8_t> narrow(100, 0);
    s.in.pPOIData = narrow.data();
    s.in.nPOILength = 100;
    ASSERT_EQ(s.run(), 1);
    EXPECT_EQ(s.bg.backgroundValA, 194);
}

TEST(BackgroundCompensation, StripsItDoesNotApplyTo)
{
    struct Case {
        const char* what;
        void (*set)(Strip&);
        int result;
    } cases[] = {
        {"page mode", [](Strip& s) { s.in.IsPageMode = 1; }, 1},
        {"line pairs", [](Strip& s) { s.bg.IsLinePairA = 1; }, 1},
        {"first strip", [](Strip& s) { s.in.IsFirstStrip = 1; }, 1},
        {"small gap", [](Strip& s) { s.in.SzEOPGap = 0.3; }, 1},
        {"corner under 0.7 inch down", [](Strip& s) { s.info.CroppingInfo.nBorderPos_T_Y = 50; }, 1},
        {"band below the strip", [](Strip& s) { s.info.CroppingInfo.nBorderPos_T_Y = 5000; }, kCdcNoBandAbove},
        {"no sample scale", [](Strip& s) { s.info.fScaleX = 0; }, kCdcNoBandAbove},
    };
    for (const Case& k : cases) {
        Strip s;
        k.set(s);
        EXPECT_EQ(s.run(), k.result) << k.what;
        EXPECT_EQ(s.bg.backgroundValA, 200) << k.what;
    }
}

}  // namespace
