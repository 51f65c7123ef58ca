// Band difference test: the widest gap between candidate lines, its two inner bands
// and their comparison.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "imagelib/toolkit/form_line_band_difference.h"
#include "imagelib/toolkit/form_line_lists.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

constexpr ZROwnerTag kBandDiffTag = 0xBD1F;
using Spans = std::vector<std::pair<int32_t, int32_t>>;

struct Gap {
    std::vector<uint8_t> px = std::vector<uint8_t>(10 * 50, 128);
    ZRImage image{};
    FLRObject object;
    ZRList lines, gaps;
    ZRRect box{0, 9, 0, 49};
    Gap(const Spans& lineSpans = {{10, 19}, {30, 39}}, const Spans& gapSpans = {{0, 9}, {20, 29}, {40, 49}})
    {
        image.ucpData = px.data();
        image.iWidth = image.iBytesPerLine = 10;
        image.iHeight = 50;
        image.ucBitsPerPixel = 8;
        flrObjectInit(&object, kBandDiffTag, ZR_STORAGE_TRACKED);
        zrListInit(&lines, kBandDiffTag, ZR_STORAGE_TRACKED);
        zrListInit(&gaps, kBandDiffTag, ZR_STORAGE_TRACKED);
        for (auto [f, l] : lineSpans) *zrListAppend(1, &lines, 2, 0, nullptr) = {f, l, nullptr};
        for (auto [f, l] : gapSpans) *zrListAppend(1, &gaps, 2, 0, nullptr) = {f, l, nullptr};
        // The same ink in every band: two fully empty bands would count as unlike.
        for (int32_t row = 0; row < 50; ++row) px[size_t(row) * 10 + 9] = 1;
    }
    ~Gap() { FreeOwnerBlocks(1, 0, kBandDiffTag); }
    void Ink(int32_t row, int32_t x0 = 0, int32_t x1 = 9)
    {
        for (int32_t x = x0; x <= x1; ++x) px[size_t(row) * 10 + size_t(x)] = 1;
    }
    int32_t Differ(int32_t axis = 1, int32_t* rc = nullptr)
    {
        return flrBandsDiffer(&object, &image, &box, &lines, &gaps, 1, axis, rc);
    }
};

TEST(FormLineBandDifference, InnerBandsOfAGapFrom20To29AreRows21To23And25To27)
{
    for (auto [row, want] : Spans{{20, 0}, {21, 1}, {23, 1}, {24, 0}, {25, 1}, {27, 1}, {28, 0}}) {
        Gap g;
        g.Ink(row);
        EXPECT_EQ(g.Differ(), want) << row;
    }
}

TEST(FormLineBandDifference, HalfEmptyBandsDifferOnlyWhereTheyAreUnlike)
{
    Gap g;
    for (int32_t row : {21, 22, 25, 26}) g.Ink(row, 0, 3);
    EXPECT_EQ(g.Differ(), 0);
    g.Ink(21, 4, 4);  // ink in six of ten columns of band A
    EXPECT_EQ(g.Differ(), 1);
}

TEST(FormLineBandDifference, FirstOfEqualGapsAndNoQualifyingGap)
{
    // Two gaps of 10 between lines: the first, 20..29, is used.
    Gap g({{10, 19}, {30, 39}, {50, 50}}, {{20, 29}, {40, 49}});
    g.Ink(45);
    EXPECT_EQ(g.Differ(), 0);
    g.Ink(22);
    EXPECT_EQ(g.Differ(), 1);

    Gap none({{10, 19}}, {{0, 9}, {20, 49}});
    int32_t rc = 0;
    EXPECT_EQ(none.Differ(1, &rc), 0);
    EXPECT_EQ(rc, -11);
}

TEST(FormLineBandDifference, ColumnBandsCountPerRow)
{
    Gap g({{0, 1}, {8, 9}}, {{2, 7}});
    EXPECT_EQ(g.Differ(2), 1);  // both bands empty: every row counts as unlike
    g.box = {0, 9, 0, 49};
    for (int32_t row = 0; row < 50; ++row) g.Ink(row, 3, 3);  // band A is column 3
    EXPECT_EQ(g.Differ(2), 1);
    EXPECT_EQ(g.object.zr_s_BandProfileA.iDataNumber, 50);
}

}  // namespace
