// Thickness profile of a candidate band: runs across the band, thickness ranges,
// position classes, segment thickness statistics and the both-ends touch test.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/toolkit/form_line_band_runs.h"
#include "imagelib/toolkit/form_line_segments.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// Checks the steps that turn a band of a label plane into per-position thickness data.
// flrMeasureBandRuns fills the store with one run per position and a histogram of run lengths;
// flrThicknessRanges reads that histogram and writes ranges into the parameters;
// flrClassifyPositions then sorts the positions by those ranges. Some tests overwrite the store by
// hand between these steps, so that each step is checked on exact input. Band holds the plane,
// object, store and parameters that the calls share.
constexpr ZROwnerTag kRunsTag = 0xBA4D;

// A w x h label plane (paper 128) with an object box over all of it, no skew.
struct Band {
    std::vector<uint8_t> pixels;
    // Points into the pixels member, so a copied Band would still draw into and measure the plane
    // of the original.
    ZRImage image{};
    FLRObject object;
    FLRSegmentStore store;
    FLRParam param;
    Band(int32_t w, int32_t h) : pixels(size_t(w) * size_t(h), 128)
    {
        image.ucpData = pixels.data();
        image.iWidth = image.iBytesPerLine = w;
        image.iHeight = h;
        image.usXResolution = image.usYResolution = 300;
        flrObjectInit(&object, kRunsTag, ZR_STORAGE_TRACKED);
        object.iLeft = 0, object.iRight = w - 1, object.iTop = 0, object.iBottom = h - 1;
        object.iWidth = w, object.iHeight = h;
        // The counterparts of the four flags that the clipping test below sets to claim that no
        // clipping is needed.
        object.uPositionFlags = 0x02 | 0x08 | 0x20 | 0x80;
        flrInitSegmentStore(&store, kRunsTag, ZR_STORAGE_TRACKED);
        flrParamInit(&param, 300);
        param.iSpanAEndMax = param.iSpanBEndMax = -1;
        param.iSpanAStartMin = param.iSpanBStartMin = 80;
    }
    ~Band() { FreeOwnerBlocks(1, 0, kRunsTag); }
    void Column(int32_t x, int32_t y0, int32_t y1, uint8_t v = 1)
    {
        for (int32_t y = y0; y <= y1; ++y) pixels[size_t(y) * size_t(image.iWidth) + size_t(x)] = v;
    }
    // An empty run is stored as first -1 and last -2, which makes its length -2 + 1 + 1 = 0
    // without a special case.
    int32_t Length(int32_t i) const { return flrRunLast(&store)[i] - store.piRunFirst[i] + 1; }
};

TEST(FormLineBandRuns, RunsAcrossTheBandWithGapsExtensionsAndTheCap)
{
    Band b(5, 200);
    // Column 0 empty; 1: runs of 3 and 4 inside the band 20..40; 2: from 5 above the
    // band to 2 below it; 3: a run of 100; 4: ink at the last row only, outside the band.
    b.Column(1, 22, 24);
    b.Column(1, 30, 33);
    b.Column(2, 15, 42);
    b.Column(3, 10, 109);
    b.Column(4, 199, 199);
    ASSERT_EQ(flrMeasureBandRuns(&b.image, &b.object, &b.store, &b.param, 20, 40, 1, 1), 0);
    EXPECT_EQ(b.store.piRunFirst[0], -1);
    EXPECT_EQ(flrRunLast(&b.store)[0], -2);
    // The lengths 3 and 4 are added up and the gap is left out. With first at 22, the stored last
    // is therefore 28, not the true last ink row 33.
    EXPECT_EQ(b.Length(1), 7);
    EXPECT_EQ(b.store.piRunFirst[1], 22);
    EXPECT_EQ(b.store.pbyPositionClass[1], 0x02);
    EXPECT_EQ(b.store.piRunFirst[2], 15);
    EXPECT_EQ(b.Length(2), 28);
    // The run of 100 is cut to 79, and it is counted in histogram bin 79 below.
    EXPECT_EQ(b.Length(3), 79);
    // Columns 0 and 4 are the two empty ones: ink that does not touch the band is not picked up.
    EXPECT_EQ(b.store.awRunHist[0], 2);
    EXPECT_EQ(b.store.awRunHist[79], 1);
    EXPECT_EQ(b.object.awThicknessHist[7], 1);
    EXPECT_EQ(flrMeasureBandRuns(&b.image, &b.object, &b.store, &b.param, 20, 40, 1, 3), -4);
}

TEST(FormLineBandRuns, BandsPastThePlaneAreClippedForOneRowAndOneColumnObjects)
{
    Band b(1, 1);
    b.Column(0, 0, 0);
    b.object.uPositionFlags = 0x01 | 0x04 | 0x10 | 0x40;  // flags that claim no clipping is needed
    ASSERT_EQ(flrMeasureBandRuns(&b.image, &b.object, &b.store, &b.param, -3, 5, 1, 1), 0);
    EXPECT_EQ(b.Length(0), 1);
    ASSERT_EQ(flrMeasureBandRuns(&b.image, &b.object, &b.store, &b.param, -3, 5, 1, 2), 0);
    EXPECT_EQ(b.Length(0), 1);
}

void SetHist(FLRSegmentStore* s, std::vector<std::pair<int, int>> bins)
{
    // Clears the bins left by an earlier call first, since a leftover bin could form a range of
    // its own.
    for (auto& v : s->awRunHist) v = 0;
    for (auto [bin, count] : bins) s->awRunHist[bin] = uint16_t(count);
}

TEST(FormLineBandRuns, ThicknessRangesOneOrTwoAndTheReachLimit)
{
    Band b(1, 1);
    SetHist(&b.store, {{3, 10}, {4, 12}});
    for (int dpi : {300, 100, 39}) EXPECT_EQ(flrThicknessRanges(dpi, &b.store, &b.param), 0) << dpi;
    EXPECT_EQ(flrThicknessRanges(38, &b.store, &b.param), -10);
    // Runs again at 300 dpi because the call before it failed, so the ranges checked next come
    // from a successful call.
    ASSERT_EQ(flrThicknessRanges(300, &b.store, &b.param), 0);
    EXPECT_EQ(b.param.iSpanAStart, 3);
    EXPECT_EQ(b.param.iSpanAEnd, 4);
    EXPECT_EQ(b.param.iSpanBStart, -1);
    EXPECT_EQ(b.param.iSpanBStartMin, -1);

    // Bins 5 to 9 are empty and separate the two groups, so they come out as 3..4 and 10..11 and
    // not as one range.
    SetHist(&b.store, {{3, 10}, {4, 12}, {10, 5}, {11, 6}});
    ASSERT_EQ(flrThicknessRanges(300, &b.store, &b.param), 0);
    EXPECT_EQ(std::vector<int32_t>({b.param.iSpanAStart, b.param.iSpanAEnd, b.param.iSpanBStart, b.param.iSpanBEnd}),
              std::vector<int32_t>({3, 4, 10, 11}));
    // Runs of 7, 2, 12, 0 and 4 in three positions.
    b.object.iWidth = 5;
    b.store.iNumOfPositions = 0;
    // Called so that the store's arrays hold five positions; the measured values are replaced in
    // the loop below.
    ASSERT_EQ(flrMeasureBandRuns(&b.image, &b.object, &b.store, &b.param, 0, 0, 1, 1), 0);
    const int32_t lengths[] = {7, 2, 12, 0, 4};
    for (int i = 0; i < 5; ++i) {
        b.store.piRunFirst[i] = lengths[i] ? 0 : -1;
        flrRunLast(&b.store)[i] = lengths[i] ? lengths[i] - 1 : -2;
        b.store.pbyPositionClass[i] = 0;
    }
    // Against the ranges 3..4 and 10..11, length 7 lies between them (0x20), 2 below both (0x10),
    // 12 above both (0x40), 0 is empty (0x01) and 4 is inside the first (0x04).
    ASSERT_EQ(flrClassifyPositions(&b.object, &b.store, &b.param, 1), 0);
    EXPECT_EQ(std::vector<uint8_t>(b.store.pbyPositionClass, b.store.pbyPositionClass + 5),
              (std::vector<uint8_t>{0x20, 0x10, 0x40, 0x01, 0x04}));
}

TEST(FormLineBandRuns, SegmentThicknessQuartilesAndMean)
{
    Band b(12, 1);
    b.object.iWidth = 12;
    ASSERT_EQ(flrMeasureBandRuns(&b.image, &b.object, &b.store, &b.param, 0, 0, 1, 1), 0);
    FLRSegmentNode node{};
    node.iStart = 0;
    node.iLength = 12;
    struct Case {
        std::vector<int32_t> thickness;
        int32_t a, bq, mean;
    };
    // The two positions at each end are left out, or the 50s would raise the mean to 21. The inner
    // values 3..10 add up to 52, and 52 / 8 = 6.5 is cut to 6; 8 and 4 are the sixth and second of
    // the eight in order.
    for (const Case& c : {Case{{50, 50, 3, 4, 5, 6, 7, 8, 9, 10, 50, 50}, 8, 4, 6},
                          Case{std::vector<int32_t>(12, 3), 3, 3, 3}}) {
        for (int i = 0; i < 12; ++i) {
            // Runs start at 100, outside the one-row plane, which does no harm because only last -
            // first + 1 matters here.
            b.store.piRunFirst[i] = 100;
            flrRunLast(&b.store)[i] = 100 + c.thickness[size_t(i)] - 1;
        }
        ASSERT_EQ(flrSegmentThickness(&b.store, &node), 0);
        EXPECT_EQ(node.iThickA, c.a);
        EXPECT_EQ(node.iThickB, c.bq);
        EXPECT_EQ(node.iThickMean, c.mean);
    }
}

TEST(FormLineBandRuns, TouchAtBothEndsNeedsLineLabelsAtEachEnd)
{
    Band b(20, 10);
    b.param.iSpanAEnd = 3;
    // A horizontal segment over columns 5..14 on rows 4..5, line pixels (64) beside it.
    std::vector<int32_t> first(10, 4), last(10, 5);
    // Labels the left end only, so the first call must return 0. The mask 96 is 64 + 32, which
    // lets either line label count as a touch.
    b.Column(4, 4, 5, 64);
    EXPECT_EQ(flrSegmentTouchesBothEnds(&b.image, &b.store, &b.param, 5, 14, first.data(), last.data(), 10, 96, 1), 0);
    b.Column(13, 6, 6, 32);  // below one of the last three runs
    EXPECT_EQ(flrSegmentTouchesBothEnds(&b.image, &b.store, &b.param, 5, 14, first.data(), last.data(), 10, 96, 1), 1);
    EXPECT_EQ(flrSegmentTouchesBothEnds(&b.image, &b.store, &b.param, 5, 6, first.data(), last.data(), 2, 96, 1), 0);
    // Empty runs at the plane's edge read nothing outside it.
    std::vector<int32_t> none(10, -1), noneLast(10, -2);
    EXPECT_EQ(flrSegmentTouchesBothEnds(&b.image, &b.store, &b.param, 0, 9, none.data(), noneLast.data(), 10, 96, 2), 0);
}

}  // namespace
