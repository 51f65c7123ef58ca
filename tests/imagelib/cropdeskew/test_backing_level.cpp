// The backing measurement: level, side levels and thresholds on black, gray and white
// backings, the outlier pass, the colour cast, the black plate, and what is stored in the
// side's half of the record.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/cropdeskew/backing_edges.h"
#include "imagelib/cropdeskew/backing_level.h"
#include "imagelib/cropdeskew/backing_store.h"
#include "imagelib/cropdeskew/cdc_memory.h"
#include "tests/imagelib/cropdeskew/edge_test_image.h"

namespace {

// A backing of `level` with a little sensor noise, `channels` bytes a pixel.
TestPlane NoisyBacking(int w, int h, int level, int channels = 1, const int cast[3] = nullptr)
{
    TestPlane s(w * channels, h, 0);
    s.width = w;
    uint32_t salt = 99;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < channels; ++c) {
                salt = salt * 1664525u + 1013904223u;
                const int n = int(salt >> 29) - 3;  // -3 .. 4, each channel its own
                s.at(y, x * channels + c) = uint8_t(std::clamp(level + n + (cast ? cast[c] : 0), 0, 255));
            }
        }
    return s;
}

struct Measured {
    int rc = 0, horizontal = -1, valid = -1, level = -1, valL = -1, valR = -1, lumDiff = -1, lumVDiff = -1, chrDiff = -1;
    float share = -1;
};

Measured Measure(const TestPlane& s, int res, int doDetectSide, int channels = 1, int doChr = 0)
{
    Measured m;
    m.rc = cdcGetBackgroundValue(0, 1, doChr, doDetectSide, 0, 0, s.px.data(), s.px.data(), nullptr, 8, channels,
                                 channels == 1 ? 0 : 1, s.width, s.step, s.width, s.step, s.height, res, res,
                                 &m.horizontal, &m.valid, &m.level, &m.valL, &m.valR, &m.lumDiff, &m.lumVDiff,
                                 &m.chrDiff, &m.share);
    return m;
}

TEST(BackingLevel, BlackGrayAndWhiteBackings)
{
    for (const int level : {20, 128, 230}) {
        const TestPlane s = NoisyBacking(1200, 60, level);
        const Measured m = Measure(s, 300, 1);
        EXPECT_EQ(m.rc, 1) << level;
        EXPECT_EQ(m.valid, 1) << level;
        EXPECT_NEAR(m.level, level, 2) << level;
        EXPECT_NEAR(m.valL, level, 2) << level;
        EXPECT_NEAR(m.valR, level, 2) << level;
        EXPECT_LE(m.lumDiff, 20) << level;
        EXPECT_EQ(m.lumVDiff, m.lumDiff + 3) << level;
        EXPECT_FLOAT_EQ(m.share, 40.0f / 400.0f) << level;
        // Without side detection the difference is two more, at most 20.
        const Measured noSide = Measure(s, 300, 0);
        EXPECT_EQ(noSide.lumDiff, std::min(m.lumDiff + 2, 20)) << level;
        EXPECT_EQ(noSide.valL, noSide.level) << level;
    }
}

// 18 sample rows of 150 (or 151) and 2 of 250 at 200 dpi: a mean of 160 gets the pass
// that leaves the outliers out, 161 does not.
TEST(BackingLevel, OutlierPassUpTo160)
{
    for (const auto& [base, level] : {std::pair{150, 150}, std::pair{151, 161}}) {
        TestPlane s(400, 40, uint8_t(base));
        s.fill(36, 40, 0, 400, 250);
        EXPECT_EQ(Measure(s, 200, 0).level, level) << base;
    }
}

TEST(BackingLevel, ColourCastOfTheBacking)
{
    const int cast[3] = {0, 0, 20};
    // Noise spreads the histograms: a flat colour would fill one bin, and the first of
    // the equal windows around it would win.
    const TestPlane s = NoisyBacking(600, 30, 200, 3, cast);
    int32_t cb = 99, cr = 99;
    ASSERT_EQ(cdcGetWBPoint(s.px.data(), 8, 3, 1, 600, 30, s.step, 300, 300, &cb, &cr), 1);
    // (-172 × 200 - 338 × 200 + 510 × 220) >> 10 = 9; (512 × 200 - 429 × 200 - 82 × 220) >> 10 = -2.
    EXPECT_NEAR(cb, -9, 1);
    EXPECT_NEAR(cr, 2, 1);
    const TestPlane gray = NoisyBacking(600, 30, 200);
    ASSERT_EQ(cdcGetWBPoint(gray.px.data(), 8, 1, 0, 600, 30, gray.step, 300, 300, &cb, &cr), 1);
    EXPECT_EQ(cb, 0);
    EXPECT_EQ(cr, 0);
    EXPECT_EQ(cdcGetWBPoint(gray.px.data(), 8, 1, 0, 600, 0, gray.step, 300, 300, &cb, &cr), -2);
}

TEST(BackingLevel, BlackPlateAlongTheEdges)
{
    struct Case {
        int level, valid, value;
    };
    for (const Case c : {Case{20, 1, 20}, Case{28, 0, 99}, Case{40, 99, 99}}) {
        const TestPlane s(300, 60, uint8_t(c.level));
        int32_t valid = 99, value = 99, l = 99, r = 99;
        ASSERT_EQ(cdcCheckBlackBackground(s.px.data(), 8, 1, 0, 300, 60, 0.02, 0.6, s.step, 300, 300, &valid, &value,
                                          &l, &r, 24, 9),
                  1);
        EXPECT_EQ(valid, c.valid) << c.level;  // 40 is above the dark limit: nothing written
        EXPECT_EQ(value, c.value) << c.level;
        EXPECT_EQ(l, c.value) << c.level;
    }
}

TEST(BackingEdges, StepEdgeAndStrayEndColumns)
{
    TestPlane s(12, 6, 100, 0);
    s.fill(3, 6, 0, 12, 160);  // a step down the page between rows 2 and 3
    std::vector<uint8_t> map(12 * 6, 0);
    ASSERT_EQ(cdcGetEdges(1, 0, s.px.data(), map.data(), 12, 6, 12, 12, 8, 100, 30), 1);
    EXPECT_EQ(map[2 * 12 + 5] & 0x80, 0x80);
    EXPECT_EQ(map[0 * 12 + 5], 0);                 // first row untouched
    EXPECT_EQ(map[1 * 12 + 11] & 0x20, 0x20);      // right end far from 30
    EXPECT_EQ(map[1 * 12 + 0] & 0x20, 0);          // left end at its level
}

struct Records {
    CDCBackground bg;
    CDCIn in;
    ~Records()
    {
        cdcFree(bg.pBgPixelCompA, "test");
        cdcFree(bg.pBgPixelCompB, "test");
        cdcFree(bg.pBgLineA, "test");
        cdcFree(bg.pBgLineB, "test");
    }
};

TEST(BackingStore, BlackPlateStoredInTheRearHalf)
{
    const TestPlane s = NoisyBacking(600, 60, 20);
    Records r;
    const int32_t fill[3] = {1, 2, 3};
    ASSERT_EQ(cdcFindBackgroundColor(&r.bg, &r.in, 0, 1, 1, 0, 1, 0, s.px.data(), s.px.data(), 8, 1, 0, 600, s.step,
                                     600, s.step, 60, 300, 300, 1, fill),
              1);
    EXPECT_EQ(r.in.nBgMeasuredB, 1);
    EXPECT_EQ(r.in.nBgMeasuredA, 0);
    EXPECT_EQ(r.bg.IsBgValidB, 1);
    EXPECT_NEAR(r.bg.backgroundValB, 20, 2);
    EXPECT_NEAR(r.bg.backgroundValLB, 20, 2);
    EXPECT_EQ(r.bg.IsBgUniformB, 1);
    EXPECT_EQ(r.bg.backgroundValA, 0);
    ASSERT_NE(r.bg.pBgPixelCompB, nullptr);
    EXPECT_EQ(r.bg.pBgPixelCompB[599], 0);
    EXPECT_EQ(r.bg.PaddedColorB, 3);

    cdcSetPaddingInfo(&r.bg, 2, 9, 9, 9);  // only the switch changes
    EXPECT_EQ(r.bg.DoPadColor, 2);
    EXPECT_EQ(r.bg.PaddedColorR, 1);
}

TEST(BackingStore, LinePairBackingKeepsItsLineTwice)
{
    TestPlane s(300, 60, 0);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 300; ++x) s.at(y, x) = x % 2 ? 60 : 200;
    Records r;
    const int32_t fill[3] = {0, 0, 0};
    ASSERT_EQ(cdcFindBackgroundColor(&r.bg, &r.in, 0, 0, 1, 0, 1, 1, s.px.data(), s.px.data(), 8, 1, 0, 300, s.step,
                                     300, s.step, 60, 300, 300, 0, fill),
              1);
    EXPECT_EQ(r.bg.IsLinePairA, 1);
    EXPECT_EQ(r.bg.DoDetectHorizontalA, 0);
    ASSERT_EQ(r.bg.pBgLine2A, r.bg.pBgLineA + 300);
    EXPECT_EQ(r.bg.pBgLineA[0], 200);
    EXPECT_EQ(r.bg.pBgLine2A[1], 60);
    // A missing format or image: no backing, nothing stored.
    Records none;
    EXPECT_EQ(cdcFindBackgroundColor(&none.bg, &none.in, 0, 0, 1, 0, 1, 0, nullptr, s.px.data(), 8, 1, 0, 300, s.step,
                                     300, s.step, 60, 300, 300, 0, fill),
              103);
    EXPECT_EQ(cdcFindBackgroundColor(&none.bg, &none.in, 0, 0, 1, 0, 1, 0, s.px.data(), s.px.data(), 8, 1, 7, 300,
                                     s.step, 300, s.step, 60, 300, 300, 0, fill),
              -4);
    EXPECT_EQ(none.in.nBgMeasuredA, 0);
}

}  // namespace
