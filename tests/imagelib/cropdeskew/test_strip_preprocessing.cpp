// Strip preprocessing at 300 dpi on a dark backing: the sample geometry with carried rows,
// zeroed spare rows and mask, the carried-row count, a known document's first position,
// a streak kept out of the sample images, and the failures. Also the position search's
// 0.8-inch rule.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/init_positions.h"
#include "imagelib/cropdeskew/scan_info.h"
#include "imagelib/cropdeskew/strip_preprocessing.h"
#include "tests/imagelib/cropdeskew/edge_test_image.h"

// Under ASan every new block of this binary is filled with garbage, not only its first
// 4 KiB, so a buffer that is read before it is written shows.
extern "C" const char* __asan_default_options() { return "max_malloc_fill_size=268435456"; }

namespace {

constexpr int kRes = 300, kBg = 30;

// One record set with a measured dark backing in the front half.
struct StripRecords {
    CDCRecordSet rs;
    CDCBadPixels badPixels{};

    StripRecords()
    {
        rs.in.XResolution = rs.in.YResolution = kRes;
        rs.in.nIsBgStrip = 1;
        CDCBackground& bg = rs.bg;
        bg.IsBgValidA = bg.DoDetectHorizontalA = bg.IsBgUniformA = 1;
        bg.backgroundValA = bg.backgroundValLA = bg.backgroundValRA = kBg;
        bg.BackgroundLumDiffA = 20;
        bg.BackgroundLumVDiffA = 23;
        bg.BackgroundChrDiffA = 12;
        bg.DoUseBackgroundLum = 1;
    }
    ~StripRecords()
    {
        cdcDeleteInputInfo(rs.in);
        cdcDeleteCDCInfo(rs.info);
    }
    // Rows the previous strip left as this page's top extension.
    void carry(const TestPlane& rows)
    {
        rs.in.pTopExImageA = static_cast<uint8_t*>(cdcAllocateRetry(nullptr, rows.px.size()));
        std::copy(rows.px.begin(), rows.px.end(), rs.in.pTopExImageA);
        rs.in.nTopExImageALines = rows.height;
    }
    int run(const TestPlane& s, int channels = 1)
    {
        return cdcPreprocessing(&badPixels, &rs.bg, &rs.in, &rs.info, 0, 0, 0.2, s.px.data(), 8, channels,
                                channels == 1 ? 0 : 1, s.width, s.height, s.step);
    }
};

// The backing down to `docRow`, a bright document over columns x0 .. x1 - 1 below it.
TestPlane Page(int w, int h, int docRow, int x0, int x1)
{
    TestPlane s(w, h, kBg, 0);
    s.fill(docRow, h, x0, x1, 200);
    return s;
}

TEST(StripPreprocessing, SampleGeometryWithCarriedRows)
{
    StripRecords r;
    r.rs.info.nDoSwitchBackgroundEff = 1;
    r.carry(TestPlane(2480, 67, kBg, 0));  // 0.6 × 67 rounds to 40 carried rows
    const TestPlane s = Page(2480, 240, 60, 300, 2100);  // 0.8 inch, the least a strip may be
    ASSERT_EQ(r.run(s), 1);
    const CDCInfo& i = r.rs.info;
    EXPECT_EQ(r.rs.in.nTopExLinesUsed, 40);
    EXPECT_EQ(i.SampleWidth, 826);
    EXPECT_EQ(i.SampleHeight, 93);  // 280 source rows
    EXPECT_EQ(i.nScaleOriginPos, 14);
    EXPECT_EQ(i.nSmpTopExRows, 13);
    EXPECT_EQ(i.SmpHeightExtra, 413);
    EXPECT_EQ(i.nEdgeWidthStep, 858);
    EXPECT_EQ(i.nEdgeOriginOffset, 16 * 859);
    EXPECT_EQ(i.nEdgeSize, 858u * (93 + 413 + 32));
    EXPECT_EQ(i.pEdgeOrigin, i.pEdge + 16 * 859);
    EXPECT_FLOAT_EQ(i.fScaleX, 3.0f);
    // The spare rows below both samples are zero; so is the mask outside the sample area.
    for (const uint8_t* plane : {i.pSmpImageOrg, i.pSmpImageLum})
        for (size_t k = size_t(826) * 93; k < size_t(826) * (93 + 413); ++k) ASSERT_EQ(plane[k], 0) << k;
    for (int y = 0; y < 93 + 413 + 32; ++y)
        for (int x = 0; x < 858; ++x) {
            const bool inside = y >= 16 && y < 16 + 93 && x >= 16 && x < 16 + 826;
            ASSERT_EQ(i.pROI[size_t(y) * 858 + x], inside ? 255 : 0) << y << "," << x;
        }
    // The calibration block and the column block of the strip.
    EXPECT_EQ(r.rs.in.pCalLLOIData, r.rs.in.pCalLLOI + 40);
    EXPECT_EQ(r.rs.in.nPOILength, 2480);
    EXPECT_EQ(r.rs.in.pPOIData[-1], 0);
    EXPECT_EQ(r.rs.in.pPOIData[2479], 255);
}

TEST(StripPreprocessing, CarriedRowsGrowWithTheLastAngle)
{
    StripRecords r;
    r.rs.info.dAngleLastA = 0.5;  // k = 0.6 + 0.4 × tan(0.5°) ≈ 0.6035
    r.carry(TestPlane(600, 100, kBg, 0));
    ASSERT_EQ(r.run(Page(600, 300, 60, 100, 500)), 1);
    EXPECT_EQ(r.rs.in.nTopExLinesUsed, 60);
}

TEST(StripPreprocessing, KnownDocumentAndAStreakKeptOutOfTheSamples)
{
    StripRecords r;
    TestPlane s = Page(1500, 600, 150, 300, 1200);  // sample columns 100 .. 400, top row 50
    s.fill(0, 600, 450, 452, 120);                   // a 2-pixel streak, sample column 150
    ASSERT_EQ(r.run(s), 1);
    const CDCInfo& i = r.rs.info;
    const int step = i.SampleWidth / 20;
    EXPECT_GE(i.nDocPos_Left, 100 - step);
    EXPECT_LE(i.nDocPos_Left, 100);
    EXPECT_GE(i.nDocPos_Right, 400);
    EXPECT_LE(i.nDocPos_Right, 400 + step);
    EXPECT_LE(i.nDocPos_Top, 50);
    EXPECT_EQ(i.nDocPos_Bottom, i.SampleHeight);
    EXPECT_EQ(r.badPixels.words[1], 1);
    EXPECT_EQ(r.rs.in.pPOIData[450], 0);
    EXPECT_EQ(i.pSmpImageOrg[size_t(100) * i.SampleWidth + 150], 200);  // read beside the streak
    EXPECT_EQ(i.pSmpImageOrg[size_t(10) * i.SampleWidth + 150], kBg);
}

TEST(StripPreprocessing, FailuresAndTheErrorMark)
{
    {
        StripRecords r;
        EXPECT_EQ(r.run(TestPlane(239, 600, kBg, 0)), 2);  // under 0.8 inch across
        EXPECT_EQ(r.rs.info.nErrorA, 0);
        EXPECT_EQ(r.rs.info.pSmpImageOrg, nullptr);
        EXPECT_EQ(r.run(Page(600, 300, 60, 100, 500), 2), -4);  // two channels
    }
    {
        StripRecords r;
        cdcFailWorkAllocation(1);  // the strip's own compensation line
        EXPECT_EQ(r.run(Page(600, 300, 60, 100, 500)), -9);
        cdcFailWorkAllocation(0);
        EXPECT_EQ(r.rs.info.nErrorA, 1);
        EXPECT_EQ(r.rs.info.SampleWidth, 0);
        EXPECT_EQ(r.rs.info.pEdge, nullptr);
    }
}

// A map with edge points over rows 5 .. lastRow, columns 20 .. 280 of 300 × 200.
std::vector<uint8_t> BlockMap(int lastRow)
{
    std::vector<uint8_t> map(300 * 200, 0);
    for (int y = 5; y <= lastRow; ++y)
        for (int x = 20; x <= 280; ++x) map[size_t(y) * 300 + x] = 0x80;
    return map;
}

TEST(InitPositions, HeightUnderEightTenthsOfAnInchTakesTheWholeSample)
{
    struct Case {
        int lastRow, top, bottom;
    };
    // Bottom lines at row 69 end 0.79 inch below the top (row 1); row 70 ends 0.88 inch below.
    for (const Case c : {Case{69, 1, 199}, Case{70, 1, 90}}) {
        const std::vector<uint8_t> map = BlockMap(c.lastRow);
        CdcDocPosition pos;
        EXPECT_EQ(cdcFindInitPositions(map.data(), 300, 200, 300, 100, pos), 1);
        EXPECT_EQ(pos.top, c.top) << c.lastRow;
        EXPECT_EQ(pos.bottom, c.bottom) << c.lastRow;
        EXPECT_EQ(pos.left, 15) << c.lastRow;
        EXPECT_EQ(pos.right, 285) << c.lastRow;
    }
    const std::vector<uint8_t> empty(300 * 200, 0);
    CdcDocPosition pos;
    EXPECT_EQ(cdcFindInitPositions(empty.data(), 300, 200, 300, 100, pos), 102);
    EXPECT_EQ(pos.top, 1);
    EXPECT_EQ(pos.bottom, 199);
    EXPECT_EQ(pos.right, 299);
}

}  // namespace
