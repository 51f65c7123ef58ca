// The resolution analysis: histogram helpers, block tests, pixel maps and the picture
// decision on small pages whose answer is plain from their make-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "imagelib/services/logger.h"
#include "imagelib/orientation/resolution_analysis.h"
#include "imagelib/toolkit/tracked_memory.h"
#include "tests/imagelib/exports/interface_test_support.h"
#include "tests/sampling/run_seed.h"

namespace {

using Histogram = std::vector<int32_t>;

// Counts of 3 at the coarse levels lo..hi (inclusive, multiples of 8).
void Mark(Histogram& h, int32_t lo, int32_t hi)
{
    for (int32_t level = lo; level <= hi; level += 8) h[level] = 3;
}

TEST(ArNarrowClusters, Cases)
{
    const struct {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> runs;
        int32_t narrow;
    } cases[] = {
        {"ink and paper", {{0, 0}, {248, 248}}, 1},
        {"one cluster 96 wide", {{0, 96}}, 0},
        {"four clusters", {{0, 0}, {40, 40}, {80, 80}, {120, 120}}, 0},
        {"single gap inside a cluster, 40 wide", {{0, 8}, {24, 40}}, 1},
        {"single gap inside a cluster, 48 wide", {{0, 8}, {24, 48}}, 0},
        {"third cluster ends at its closing pair", {{0, 0}, {64, 64}, {128, 160}}, 1},
        {"third cluster one level wider", {{0, 0}, {64, 64}, {128, 168}}, 0},
        {"first cluster of the same width", {{128, 168}}, 1},
        {"a cluster reaching 248 ends at 256", {{216, 248}}, 1},
        {"one level wider up to 248", {{208, 248}}, 0},
        {"closing pair cut off at 248", {{200, 240}}, 1},
        {"empty histogram", {}, 1},
    };
    for (const auto& c : cases) {
        Histogram h(256, 0);
        for (auto [lo, hi] : c.runs) Mark(h, lo, hi);
        h[4] = 100;  // levels off the coarse view are never read
        EXPECT_EQ(ArNarrowClusters(h.data()), c.narrow) << c.name;
    }
}

TEST(ArHistogramRanges, ClipLevelAndWindow)
{
    Histogram h = {0, 5, 10, 5, 0, 0, 0, 0};
    int32_t total = 0, first = -9, last = -9;
    EXPECT_EQ(ArClipLevelRange(&total, h.data(), 8, &first, &last, 50), 0);
    EXPECT_EQ(total, 20);  // cached for the next call
    EXPECT_EQ(first, 1);   // clip level 1: 8 + 3 bins reach the target of 10
    EXPECT_EQ(last, 3);
    EXPECT_EQ(ArClipLevelRange(&total, h.data(), 8, &first, &last, 100), 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 7);

    // A window that holds everything already holds more than p %.
    first = last = -9;
    EXPECT_EQ(ArWidenWindow(&total, h.data(), 8, 1, 3, &first, &last, 90), ZR_ERR_EMPTY);
    EXPECT_EQ(first, -9);
    EXPECT_EQ(ArWidenWindow(&total, h.data(), 8, 3, 3, &first, &last, 50), 0);
    EXPECT_EQ(first, 2);  // 5 of 20 is short of 50 %: one bin each side
    EXPECT_EQ(last, 4);
    // p 0 wants everything: the right end is held at the last bin while the left goes on.
    EXPECT_EQ(ArWidenWindow(&total, h.data(), 8, 6, 6, &first, &last, 0), 0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 7);
    EXPECT_EQ(ArWidenWindow(&total, h.data(), 8, 6, 9, &first, &last, 50), ZR_ERR_PARAM);
}

TEST(ArHistogramRanges, CoarsePeaks)
{
    Histogram h(256, 0);
    h[16] = 1000;
    h[32] = 900;  // within 24 of the first peak: never the second
    h[200] = 60;
    int8_t count = 0;
    int16_t first = 0, second = 0;
    ArCoarsePeaks(h.data(), &count, &first, &second);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(first, 16);
    EXPECT_EQ(second, 200);
    h[200] = 50;  // 1000 is 20 times 50: one peak only
    ArCoarsePeaks(h.data(), &count, &first, &second);
    EXPECT_EQ(count, 1);

    Histogram two(256, 0);
    two[64] = 400;
    two[192] = 300;
    uint8_t l1 = 0, l2 = 0;
    int32_t flag = 0;
    ArTwoPeaks(two.data(), 1000, 0, &l1, &l2, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(l1, 192);  // the smaller count first
    EXPECT_EQ(l2, 64);
    two[0] = 300;
    ArTwoPeaks(two.data(), 1000, 0, &l1, &l2, &flag);
    EXPECT_EQ(flag, 0);

    int32_t above = 1, nonEmpty = 1;  // added to, not cleared
    ArCountCoarseBins(two.data(), 1000, &above, &nonEmpty);
    EXPECT_EQ(above, 4);
    EXPECT_EQ(nonEmpty, 4);
}

// A 6 x 6 block of the given levels, row by row.
std::vector<uint8_t> Block6(std::initializer_list<uint8_t> levels)
{
    std::vector<uint8_t> block;
    while (block.size() < 36)
        for (uint8_t l : levels)
            if (block.size() < 36) block.push_back(l);
    return block;
}

TEST(ArBlocks, BusyAndFlatBlocks)
{
    EXPECT_EQ(ArBusyBlock(Block6({100}).data(), 6, 6), 0);
    EXPECT_EQ(ArBusyBlock(Block6({0, 255}).data(), 6, 6), 0);
    // Six full bins spread over the levels: a wide low half and a far high half.
    auto spread = Block6({0, 48, 96, 144, 192, 240});
    EXPECT_EQ(ArBusyBlock(spread.data(), 6, 6), 1);
    EXPECT_EQ(ArBusyBlockAll(spread.data(), 6, 6), 1);
    // Seven levels four times each and eight white pixels: busy only when white counts.
    auto withWhite = Block6({0, 32, 64, 96, 128, 160, 192, 255, 255});
    EXPECT_EQ(ArBusyBlock(withWhite.data(), 6, 6), 0);
    EXPECT_EQ(ArBusyBlockAll(withWhite.data(), 6, 6), 1);

    std::vector<uint8_t> page(16 * 8, 10);
    for (int32_t y = 0; y < 8; ++y) page[y * 16 + 12] = 200;  // the right block is not flat
    std::vector<uint8_t> before = page;
    std::vector<int32_t> table(256, 7);
    EXPECT_EQ(ArFlatBlocks(page.data(), 16, 8, table.data(), 255), ZR_ERR_PARAM);
    EXPECT_EQ(page, before);
    EXPECT_EQ(table[0], 7);
    EXPECT_EQ(ArFlatBlocks(page.data(), 16, 8, table.data(), 256), 0);
    EXPECT_EQ(table[10], 64);
    EXPECT_EQ(table[200], 0);
    EXPECT_EQ(page[0], 255);
    EXPECT_EQ(page[8], 10);
}

class ArPlanes : public ::testing::Test {
protected:
    void TearDown() override { zrFreeOwner(kArPool, tag_); }
    const ZROwnerTag tag_ = ZR_OWN_TAG();
};

TEST_F(ArPlanes, GrowLevels)
{
    // 5 x 5 at 100 around a centre of 90: the interior takes 90, the border keeps 100.
    std::vector<uint8_t> page(25, 100);
    page[12] = 90;
    uint8_t* out = nullptr;
    EXPECT_EQ(ArGrowLevels(page.data(), 5, 5, &out, 1, 90, 0, tag_), 0);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            bool interior = x > 0 && x < 4 && y > 0 && y < 4;
            EXPECT_EQ(out[y * 5 + x], interior ? 90 : 100) << x << "," << y;
        }
    // Nothing within 16 of A: the output is the page.
    page[12] = 50;
    EXPECT_EQ(ArGrowLevels(page.data(), 5, 5, &out, 1, 50, 0, tag_), 0);
    EXPECT_TRUE(std::equal(page.begin(), page.end(), out));
    EXPECT_EQ(ArGrowLevels(page.data(), 5, 5, &out, 0, 50, 0, tag_), ZR_ERR_EMPTY);
}

TEST_F(ArPlanes, MapsFillTakenPlanes)
{
    const std::vector<uint8_t> page = {0x17, 0x2F, 0xFF, 0x80};
    EXPECT_EQ(ArDropLowBits(page.data(), 2, 2, nullptr, 4, tag_), ZR_ERR_PARAM);
    uint8_t* dropped = nullptr;
    EXPECT_EQ(ArDropLowBits(page.data(), 2, 2, &dropped, 4, tag_), 0);
    EXPECT_EQ(std::vector<uint8_t>(dropped, dropped + 4), (std::vector<uint8_t>{0x10, 0x20, 0xF0, 0x80}));

    const std::vector<uint8_t> mask = {255, 0, 1, 255};
    uint8_t* copied = nullptr;
    EXPECT_EQ(ArCopyMasked(page.data(), mask.data(), &copied, 2, 2, tag_), 0);
    EXPECT_EQ(std::vector<uint8_t>(copied, copied + 4), (std::vector<uint8_t>{0x17, 255, 255, 0x80}));

    const std::vector<uint8_t> none(4, 0), one = {0, 3, 0, 0}, other = {0, 0, 0, 9};
    uint8_t* joined = nullptr;
    EXPECT_EQ(ArUnionMask(none.data(), one.data(), other.data(), &joined, 2, 2, tag_), 0);
    EXPECT_EQ(std::vector<uint8_t>(joined, joined + 4), (std::vector<uint8_t>{0, 255, 0, 255}));
}

TEST_F(ArPlanes, EdgeAndFlatPixelsOfAStep)
{
    // 4 x 4: two columns at 0, two at 200.
    std::vector<uint8_t> page(16, 0);
    for (int32_t y = 0; y < 4; ++y) page[y * 4 + 2] = page[y * 4 + 3] = 200;
    int32_t histogram[256] = {};
    uint8_t* edges = nullptr;
    EXPECT_EQ(ArEdgePixels(page.data(), 4, 4, &edges, histogram, tag_), 0);
    EXPECT_EQ(histogram[0], 2);  // interior pixels (1..2, 1..2) all touch the step
    EXPECT_EQ(histogram[200], 2);
    EXPECT_EQ(edges[0], 255);
    EXPECT_EQ(edges[5], 0);

    std::vector<uint8_t> flat(16, 40);
    int32_t flatHistogram[256] = {};
    uint8_t* flats = nullptr;
    EXPECT_EQ(ArFlatPixels(flat.data(), 4, 4, &flats, flatHistogram, tag_), 0);
    EXPECT_EQ(flatHistogram[40], 4);
}

TEST_F(ArPlanes, WhiteProfilesUseOneCorner)
{
    // 8 x 6 page; white pixels only inside the window at (x 3, y 1) of 3 x 2.
    const int32_t rowDistance = 8;
    std::vector<uint8_t> page(8 * 6, 0);
    page[1 * 8 + 3] = 255;
    page[2 * 8 + 4] = 255;
    page[2 * 8 + 5] = 255;
    uint16_t* columns = nullptr;
    uint16_t* rows = nullptr;
    uint8_t* shear = nullptr;
    EXPECT_EQ(ArWhiteProfiles(page.data(), rowDistance, 0, 3, 1, 3, 2, &columns, 5, &rows, 4, &shear, tag_),
              ZR_ERR_PARAM);
    ASSERT_EQ(ArWhiteProfiles(page.data(), rowDistance, 0, 3, 1, 3, 2, &columns, 6, &rows, 4, &shear, tag_), 0);
    EXPECT_EQ(std::vector<uint16_t>(columns, columns + 3), (std::vector<uint16_t>{1, 1, 1}));
    EXPECT_EQ(std::vector<uint16_t>(rows, rows + 2), (std::vector<uint16_t>{1, 2}));
    // The laid-out rows are the same window: pitch 6, no shift before row 16.
    EXPECT_EQ(std::vector<uint8_t>(shear, shear + 3), (std::vector<uint8_t>{255, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(shear + 6, shear + 9), (std::vector<uint8_t>{0, 255, 255}));
}

TEST(ArPictureContent, TextAgainstPhotograph)
{
    const int32_t w = 96, h = 96;
    // Text-like: white paper with black bars.
    std::vector<uint8_t> text(w * h, 255);
    for (int32_t y = 10; y < 86; y += 12)
        for (int32_t x = 8; x < 88; ++x)
            if ((x / 6) % 2 == 0) text[y * w + x] = text[(y + 1) * w + x] = 0;
    // Photograph-like: a smooth diagonal ramp with noise over the whole page.
    std::vector<uint8_t> photo(w * h);
    std::mt19937 noise(run_seed::For(7));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            photo[y * w + x] = uint8_t(std::clamp(int((x + y) * 250 / (w + h)) + int(noise() % 21) - 10, 0, 254));
    for (const auto& [page, expected] : {std::pair{&text, 0}, std::pair{&photo, 1}}) {
        Histogram histogram(256, 0);
        for (uint8_t p : *page) ++histogram[p];
        EXPECT_EQ(ArPictureContent(page->data(), w, h, histogram.data()), expected);
    }
}

TEST(ArDumpImage, NumbersItsFiles)
{
    TempFolder folder;
    SetDebugPath(folder.path().c_str());
    SetDebugLevel(kDebugImages | 1);
    const std::vector<uint8_t> image(8 * 2, 128);
    EXPECT_EQ(ArDumpImage(image.data(), 8, 2, 300, 8), 0);
    EXPECT_EQ(ArDumpImage(image.data(), 8, 2, 300, 8), 0);
    SetDebugLevel(0);
    EXPECT_EQ(ArDumpImage(image.data(), 8, 2, 300, 8), 0);  // debug images off: nothing
    EXPECT_EQ(std::filesystem::file_size(folder.file("300_0.tif")), 168u + 16u);
    EXPECT_TRUE(folder.exists("300_1.tif"));
    EXPECT_FALSE(folder.exists("300_2.tif"));
}

}  // namespace
