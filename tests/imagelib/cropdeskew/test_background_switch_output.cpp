// The output with the backing switched: the neighbour count on a line-pair backing, the
// order of the region map, the edge map and the document rectangle, a carrier sheet,
// low resolutions, and the samples grown by the look-ahead lines.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/cropdeskew/carrier_sheet_state.h"
#include "output_fixture.h"

namespace {

constexpr uint8_t kBacking = 40, kPaper = 200, kFill = 7;

// A gray strip of one repeated row on a line-pair backing at 40, with 100-dpi samples
// and an empty edge map; backing pixels get the fill colour 7.
struct LinePairStrip : OutputFixture {
    std::vector<int32_t> lines;
    std::vector<uint8_t> smpOrg, smpLum, edge, roi;

    LinePairStrip(const std::vector<uint8_t>& row, int rows, int dpi)
        : OutputFixture(int32_t(row.size()), rows, 1, [&](int x, int, int) { return row[x]; })
    {
        switchBackground = true;
        in.XResolution = in.YResolution = dpi;
        info.fScaleX = info.fScaleY = dpi / 100.0f;
        info.SampleResolution = 100;
        info.SampleWidth = info.nSmpWidthStep = info.nEdgeWidthStep = width * 100 / dpi + 1;
        info.SampleHeight = rows * 100 / dpi;
        info.SmpHeightExtra = 40;
        const size_t plane = size_t(info.SampleWidth) * (info.SampleHeight + info.SmpHeightExtra);
        smpOrg.assign(plane, 0), smpLum.assign(plane, 0), edge.assign(plane, 0), roi.assign(plane, 0);
        info.pSmpImageOrg = smpOrg.data(), info.pSmpImageLum = smpLum.data(), info.pEdgeOrigin = edge.data();
        lines.assign(2 * size_t(width), kBacking);
        bg.pBgLineA = lines.data(), bg.pBgLine2A = lines.data() + width;
        bg.IsLinePairA = 1, bg.BackgroundLumDiffA = 10;
        bg.DoPadColor = 1, bg.PaddedColorR = bg.PaddedColorG = bg.PaddedColorB = kFill;
    }
    ~LinePairStrip() { info.pSmpImageOrg = info.pSmpImageLum = info.pEdgeOrigin = info.pROIOrigin = nullptr; }

    // The output value of strip column x (first output row).
    uint8_t outputAt(int x)
    {
        rect(x, 0, 1, height);
        EXPECT_GE(run(), 1);
        return dst[0];
    }
};

// Paper at `centre`, backing at the first `left` and `right` neighbours `step` apart.
std::vector<uint8_t> NeighbourRow(int width, int centre, int step, int count, int left, int right)
{
    std::vector<uint8_t> row(size_t(width), kPaper);
    for (int k = 1; k <= count; ++k) {
        if (k <= left) row[size_t(centre - k * step)] = kBacking;
        if (k <= right) row[size_t(centre + k * step)] = kBacking;
    }
    return row;
}

TEST(BackgroundSwitchOutput, NeighbourCountDecidesWhereTheEdgeMapIsEmpty)
{
    // 300 dpi: 15 neighbours 2 columns apart; backing from 14 on one side or 26 in all.
    struct Case {
        int left, right;
        uint8_t out;
    };
    for (const Case& c : {Case{13, 13, kFill}, Case{13, 12, kFill}, Case{13, 11, kPaper}, Case{14, 0, kFill}}) {
        SCOPED_TRACE(testing::Message() << c.left << "/" << c.right);
        LinePairStrip s(NeighbourRow(200, 100, 2, 15, c.left, c.right), 12, 300);
        EXPECT_EQ(s.outputAt(100), c.out);
    }
}

TEST(BackgroundSwitchOutput, LowResolutionWalksItsNeighboursOneColumnApart)
{
    // 75 dpi: the step rounds to 0; 4 neighbours a column apart, backing from 8 matches.
    LinePairStrip s(NeighbourRow(60, 30, 1, 4, 4, 4), 12, 75);
    EXPECT_EQ(s.outputAt(30), kFill);
    LinePairStrip paper(NeighbourRow(60, 30, 1, 4, 3, 3), 12, 75);
    EXPECT_EQ(paper.outputAt(30), kPaper);
}

TEST(BackgroundSwitchOutput, RegionMapThenEdgeMapThenDocumentRectangle)
{
    // The neighbours alone would call the pixel backing.
    LinePairStrip s(NeighbourRow(200, 100, 2, 15, 15, 15), 12, 300);
    s.doc.nDocX = 101, s.doc.nDocY = 0, s.doc.nDocWidth = 50, s.doc.nDocHeight = 12;
    EXPECT_EQ(s.outputAt(100), kFill);

    s.edge.assign(s.edge.size(), 0x40);
    EXPECT_EQ(s.outputAt(100), kPaper) << "the edge map wins over the neighbours";

    s.info.nDoSwitchBackgroundEff = 1, s.info.nROIWidthStep = s.info.SampleWidth;
    s.info.pROIOrigin = s.roi.data();
    EXPECT_EQ(s.outputAt(100), kFill) << "the region map wins over the edge map";
    s.roi.assign(s.roi.size(), 255);
    EXPECT_EQ(s.outputAt(100), kPaper);
    s.info.nDoSwitchBackgroundEff = 0;

    s.bg.IsLinePairA = 0;
    EXPECT_EQ(s.outputAt(100), kFill) << "without line pairs the rectangle decides: one column left of it";
    s.doc.nDocX = 100;
    EXPECT_EQ(s.outputAt(100), kPaper) << "its first column";
    s.doc.nDocHeight = 0;
    EXPECT_EQ(s.outputAt(100), kFill) << "below its last row";
}

TEST(BackgroundSwitchOutput, CarrierSheetTurnsTheLinePairsOff)
{
    LinePairStrip s(NeighbourRow(200, 100, 2, 15, 0, 0), 12, 300);
    s.doc.nDocX = 150, s.doc.nDocWidth = 40, s.doc.nDocHeight = 12;
    EXPECT_EQ(s.outputAt(100), kPaper);
    cdcsSettings().CSRecognition.IsCarrierSheet = 1;
    EXPECT_EQ(s.outputAt(100), kFill);
    cdcsSettings().CSRecognition.IsCarrierSheet = 0;
}

TEST(BackgroundSwitchOutput, LookAheadLinesGrowTheSamplesOrFallBackToThePixelTest)
{
    // Paper left, backing right; 30 look-ahead lines add 10 sample rows.
    std::vector<uint8_t> row(200, kBacking);
    for (int x = 0; x < 100; ++x) row[size_t(x)] = kPaper;
    LinePairStrip s(row, 42, 300);
    s.info.SampleHeight = 4;  // the 12 strip lines
    s.keep(nullptr, 0, s.line(12), 30);
    s.rect(0, 0, 200, 42);
    ASSERT_EQ(s.run(s.strip.data(), 12), 1);
    EXPECT_EQ(s.info.SampleHeight, 4 + 10);
    EXPECT_EQ(s.info.SmpHeightExtra, 40 - 10);
    EXPECT_EQ(s.dst[size_t(40) * 200 + 20], kPaper);
    EXPECT_EQ(s.dst[size_t(40) * 200 + 180], kFill);

    // One look-ahead line gives no sample row: the output is still complete, the step's
    // code is returned, and the line is told apart by its pixels.
    LinePairStrip one(row, 13, 300);
    one.keep(nullptr, 0, one.line(12), 1);
    one.rect(0, 0, 200, 13);
    const int rc = one.run(one.strip.data(), 12);
    EXPECT_LT(rc, 0);
    EXPECT_EQ(one.info.SampleHeight, 4);
    EXPECT_EQ(one.info.IsDocFailedA, 0);
    EXPECT_EQ(one.dst[size_t(12) * 200 + 20], kPaper);
    EXPECT_EQ(one.dst[size_t(12) * 200 + 180], kFill);
    s.release(), one.release();
}

}  // namespace
