// Clear-span labelling: where the cell scans lie, which gaps every line crosses, how
// cross spans narrow, and the labelling of two ruled lines crossed by one stroke.
#include <gtest/gtest.h>

#include <vector>

#include "form_line_fixture.h"
#include "imagelib/toolkit/form_line_clear_spans.h"

namespace {

constexpr ZROwnerTag kClearTag = 0xC1EA;

struct Lists {
    ZRList l[4];
    Lists()
    {
        for (ZRList& x : l) zrListInit(&x, kClearTag, ZR_STORAGE_TRACKED);
    }
    ~Lists() { FreeOwnerBlocks(1, 0, kClearTag); }
    void Add(int i, int32_t first, int32_t last)
    {
        ZRResult rc = 0;
        ZRListElement* e = zrListAppend(1, &l[i], 2, 0, &rc);
        e->iFirst = first, e->iLast = last;
    }
};

TEST(FormLineClearSpans, CellScansLieBetweenTheLines)
{
    // Rows 60 and 80 carry differently placed clear runs; only scanned rows report.
    std::vector<uint8_t> copy(200 * 160, 1);
    for (int x = 10; x < 120; ++x) copy[60 * 200 + x] = 128;
    for (int x = 20; x < 130; ++x) copy[80 * 200 + x] = 128;
    const ZRImage image = GrayView(copy, 200, 160);
    const ZRRect box{0, 199, 40, 150};
    FLRParam param;
    flrParamInit(&param, 300);
    const FLRLineRequest request{1, -1};
    Lists one;
    one.Add(0, 100, 103);  // more room above (60) than below (47)
    ASSERT_EQ(flrScanCellGaps(&image, &box, &one.l[0], 1, &param, &request, 1, &one.l[1], &one.l[2]), 0);
    ASSERT_EQ(one.l[1].count, 1);
    ASSERT_EQ(one.l[2].count, 1);
    EXPECT_EQ(one.l[1].head->iFirst, 10);
    EXPECT_EQ(one.l[2].head->iFirst, 20);
    // Gaps 20, 20, 30: no strict smallest, so no scan at all.
    Lists four;
    for (int32_t first : {40, 63, 86, 119}) four.Add(0, first, first + 2);
    ASSERT_EQ(flrScanCellGaps(&image, &box, &four.l[0], 1, &param, &request, 1, &four.l[1], &four.l[2]), 0);
    EXPECT_EQ(four.l[1].count + four.l[2].count, 0);
    Lists none;
    EXPECT_EQ(flrScanCellGaps(&image, &box, &none.l[0], 1, &param, &request, 1, &none.l[1], &none.l[2]), -5);
}

TEST(FormLineClearSpans, GapsMustBeCrossedByEveryLine)
{
    // A gap of 20 columns: full 12, part 8; a line of three rows with these counts.
    struct Case {
        int counts[3];
        bool kept;
    };
    for (const Case& c : {Case{{12, 5, 9}, true}, Case{{11, 5, 9}, false}}) {
        std::vector<uint8_t> copy(40 * 10, 128);
        for (int r = 0; r < 3; ++r)
            for (int x = 0; x < c.counts[r]; ++x) copy[(2 + r) * 40 + 10 + x] = 1;
        const ZRImage image = GrayView(copy, 40, 10);
        Lists s;
        s.Add(0, 10, 29);
        s.Add(1, 2, 4);
        ASSERT_EQ(flrKeepCrossedGaps(&image, 1, &s.l[0], &s.l[1], &s.l[2], 1), 0);
        EXPECT_EQ(s.l[2].count, c.kept ? 1 : 0) << c.counts[0];
    }
}

TEST(FormLineClearSpans, CrossSpansLoseColumnsInkedInsideAGapBand)
{
    // Gap band rows 5..15; ink at (12, 10) inside it, at (30, 5) on its first row.
    std::vector<uint8_t> copy(50 * 20, 128);
    copy[10 * 50 + 12] = 1;
    copy[5 * 50 + 30] = 1;
    const ZRImage image = GrayView(copy, 50, 20);
    const ZRRect box{0, 49, 0, 19};
    Lists s;
    s.Add(0, 5, 15);
    s.Add(1, 10, 14);
    s.Add(1, 28, 32);
    ZRBuf counts{};
    zrBufSetOwner(&counts, kClearTag, ZR_STORAGE_TRACKED);
    ASSERT_EQ(flrNarrowClearSpans(&image, &box, &s.l[0], &s.l[1], &counts, 1, 1), 0);
    std::vector<std::pair<int32_t, int32_t>> got;
    for (const ZRListElement* e = s.l[1].head; e; e = e->next) got.push_back({e->iFirst, e->iLast});
    EXPECT_EQ(got, (std::vector<std::pair<int32_t, int32_t>>{{10, 11}, {13, 14}, {28, 32}}));
    counts.iStorageKind = 5;
    EXPECT_EQ(flrNarrowClearSpans(&image, &box, &s.l[0], &s.l[1], &counts, 1, 1), -11);
}

TEST(FormLineClearSpans, LabelsTheClearStretchesOfTwoRulesButNeverTheMappedRightColumn)
{
    // Rules at page rows 10..12 and 50..52 over columns 0..299, a stroke at columns
    // 100..103 between them; the object's box is its own straightened copy.
    FormLinePlane p(300, 60);
    p.Ink(0, 10, 299, 12, 1);
    p.Ink(0, 50, 299, 52, 1);
    p.Ink(100, 13, 103, 49, 1);
    p.object.iLeft = 0, p.object.iRight = 299, p.object.iTop = 10, p.object.iBottom = 52;
    p.object.iWidth = 300, p.object.iHeight = 43;
    std::vector<uint8_t> copy(p.pixels.begin() + 10 * 300, p.pixels.begin() + 53 * 300);
    const ZRImage copyImage = GrayView(copy, 300, 43);
    ZRBuf& bitmap = p.object.zr_s_BitmapOfCandidateLinePixLocation_Ver;
    bitmap.cpBuf = ZR_ALLOC(1, nullptr, 43, kZrZeroFill, FormLinePlane::kTag);
    bitmap.iBufSize = bitmap.iDataNumber = 43;
    for (int i : {0, 1, 2, 40, 41, 42}) static_cast<uint8_t*>(bitmap.cpBuf)[i] = 1;
    p.object.iNumOfCandidateLines_ProjectToVerAxis = 2;
    std::vector<int32_t> zeros(300, 0);
    ZRBuf t1{zeros.data(), 1200, 300, 0, 0}, t2{zeros.data(), 172, 43, 0, 0};
    p.request = {1, -1};
    p.store.iAngle = 0;
    Lists s;
    const ZRRect box{0, 299, 0, 42};
    ASSERT_EQ(flrLabelClearSpans(&p.image, &p.object, &copyImage, &box, &t1, &t2, &p.store, &p.param, &p.request, 1,
                                 &s.l[0], &s.l[1], 1),
              0);
    auto at = [&](int x, int y) { return int(p.pixels[y * 300 + x]); };
    EXPECT_EQ(at(98, 11), 64);
    EXPECT_EQ(at(99, 11), 1);
    EXPECT_EQ(at(200, 51), 64);
    EXPECT_EQ(at(299, 51), 1);
    EXPECT_EQ(at(101, 30), 1);
    EXPECT_EQ(p.object.iNumOfLinePixels, 2 * 3 * (99 + 195));
}

}  // namespace
