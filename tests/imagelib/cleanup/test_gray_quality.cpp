// Gray-quality enhancement: work-image geometry, tone-table steps, one page per case of
// the decision tree (told by its "Case" log line), and the caller's buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "imagelib/cleanup/gray_quality.h"
#include "imagelib/cleanup/gray_quality_steps.h"
#include "imagelib/helpers/matrix_alloc.h"
#include "tests/imagelib/cleanup/gray_pages.h"
#include "tests/imagelib/exports/interface_test_support.h"

namespace {

TEST(GrayQualitySteps, WorkImageGeometry)
{
    struct Case { uint64_t width, height; int64_t times; uint64_t w, h; } cases[] = {
        {2480, 3508, 3, 826, 1169}, {2000, 1500, 2, 1000, 750}, {800, 600, -3, 2400, 1800},
        {999, 999, -3, 2997, 2997}, {1, 1, -2000, 2000, 2000},  {1000, 999, 1, 1000, 999},
        {1, 100000, 100, 0, 1000},  {0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        WorkGeometry g = GrayWorkGeometry(c.width, c.height);
        EXPECT_EQ(g.times, c.times) << c.width << "x" << c.height;
        EXPECT_EQ(g.w, c.w) << c.width << "x" << c.height;
        EXPECT_EQ(g.h, c.h) << c.width << "x" << c.height;
    }
}

TEST(GrayQualitySteps, ResamplingReplicatesAndSmooths)
{
    const uint8_t two[2] = {10, 200};
    uint8_t big[18];
    ReduceEnlarge(two, big, 2, 1, 6, 3, -3);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(std::vector<uint8_t>(big + 6 * y, big + 6 * y + 6), (std::vector<uint8_t>{10, 10, 10, 200, 200, 200}));

    // Halving: (0, 0) as it is; (1, 1) the centre half and the eight neighbours' mean.
    std::vector<uint8_t> page(16 * 16);
    std::iota(page.begin(), page.end(), 0);
    std::vector<uint8_t> half(8 * 8);
    ReduceEnlarge(page.data(), half.data(), 16, 16, 8, 8, 2);
    EXPECT_EQ(half[0], page[0]);
    const int around = page[17] + page[18] + page[19] + page[33] + page[35] + page[49] + page[50] + page[51];
    EXPECT_EQ(half[9], (around / 8 + page[34]) / 2);
}

// Three bytes a pixel are each subsampled as their own gray plane.
TEST(GrayQualitySteps, ColourSubsamplingMatchesEachChannelAlone)
{
    constexpr int64_t w = 9, h = 7;
    std::vector<uint8_t> colour(w * h * 3), plane[3];
    for (int64_t i = 0; i < w * h; ++i)
        for (int k = 0; k < 3; ++k) {
            colour[i * 3 + k] = uint8_t(i * (11 + k) % 251);
            plane[k].push_back(colour[i * 3 + k]);
        }
    std::vector<uint8_t> out(w * h * 3);
    int64_t oh = 0, ow = 0;
    ShrinkingOri(colour.data(), out.data(), 24, w, h, &oh, &ow, 2, 2, 0);
    ASSERT_EQ(oh, 3);
    ASSERT_EQ(ow, 4);
    for (int k = 0; k < 3; ++k) {
        std::vector<uint8_t> gray(w * h);
        int64_t gh = 0, gw = 0;
        ShrinkingOri(plane[k].data(), gray.data(), 8, w, h, &gh, &gw, 2, 2, 0);
        for (int64_t i = 0; i < oh * ow; ++i) EXPECT_EQ(out[i * 3 + k], gray[i]) << "channel " << k << ", sample " << i;
    }
}

// The row-pointer resamplers: rounded-up sizes when shrinking, whole repeats when
// zooming, a uniform image stays uniform, and unknown depths give no rows.
TEST(GrayQualitySteps, RowPointerShrinkingAndZooming)
{
    for (uint16_t bits : {uint16_t(8), uint16_t(24)}) {
        const uint64_t n = bits / 8;
        uint8_t** rows = nullptr;
        ASSERT_EQ(AllocByteMatrix(5, int32_t(5 * n), &rows), 1);
        for (int y = 0; y < 5; ++y)
            for (uint64_t x = 0; x < 5 * n; ++x) rows[y][x] = uint8_t(y * 40 + x);
        const PGImage in{7, rows, bits, 5, 5};
        PGImage shrunk{}, zoomed{};
        Shrinking(&in, &shrunk, 2, 2, 0);
        ASSERT_NE(shrunk.Data2, nullptr);
        EXPECT_EQ(shrunk.width, 3u);
        EXPECT_EQ(shrunk.height, 3u);
        EXPECT_EQ(shrunk.Data2[0][0], rows[0][0]);  // a border sample as it is
        int sum = 0;
        for (int dy = 1; dy <= 3; ++dy)
            for (int dx = 1; dx <= 3; ++dx) sum += rows[dy][dx * n];
        EXPECT_EQ(shrunk.Data2[1][n], uint8_t(sum / 9)) << bits;
        Zooming(&in, &zoomed, 2, 3, 0);
        ASSERT_NE(zoomed.Data2, nullptr);
        EXPECT_EQ(zoomed.width, 15u);
        EXPECT_EQ(zoomed.height, 10u);
        for (uint64_t y = 0; y < 10; ++y)
            for (uint64_t x = 0; x < 15; ++x)
                for (uint64_t k = 0; k < n; ++k) ASSERT_EQ(zoomed.Data2[y][x * n + k], rows[y / 2][(x / 3) * n + k]);
        FreeByteMatrix(&shrunk.Data2);
        FreeByteMatrix(&zoomed.Data2);
        FreeByteMatrix(&rows);
    }
    uint8_t** flat = nullptr;
    ASSERT_EQ(AllocByteMatrix(4, 6, &flat), 1);
    for (int y = 0; y < 4; ++y) std::memset(flat[y], 77, 6);
    const PGImage uniform{0, flat, 8, 6, 4};
    PGImage out{};
    Shrinking(&uniform, &out, 3, 2, 0);
    for (uint64_t y = 0; y < out.height; ++y)
        for (uint64_t x = 0; x < out.width; ++x) EXPECT_EQ(out.Data2[y][x], 77);
    FreeByteMatrix(&out.Data2);
    const PGImage sixteen{0, flat, 16, 3, 4};
    Zooming(&sixteen, &out, 2, 2, 0);
    EXPECT_EQ(out.Data2, nullptr);
    Shrinking(&uniform, &out, 0, 2, 0);
    EXPECT_EQ(out.Data2, nullptr);
    FreeByteMatrix(&flat);
}

TEST(GrayQualitySteps, AutoLevelStretchAndKeep)
{
    // Levels 20 and 220 populated: black point 20, white point 220.
    auto run = [](int option) {
        uint8_t table[256];
        uint64_t nr[256] = {};
        nr[20] = nr[220] = 100;
        std::iota(table, table + 256, 0);
        auto_level(10000, table, nr, 100, 220, 100, 220, option, 0);
        return std::vector<uint8_t>(table, table + 256);
    };
    auto stretch = run(2);
    EXPECT_EQ(stretch[120], 127);
    EXPECT_EQ(stretch[20], 0);
    EXPECT_EQ(stretch[220], 255);
    auto keep = run(-1);
    EXPECT_EQ(keep[120], 110);
    EXPECT_EQ(keep[230], 230);
    EXPECT_EQ(keep[20], 0);
    // top 10 and option 3 change nothing.
    uint8_t table[256];
    uint64_t nr[256] = {};
    nr[20] = nr[220] = 100;
    std::iota(table, table + 256, 0);
    auto_level(10000, table, nr, 10, 220, 10, 220, 2, 0);
    auto_level(10000, table, nr, 100, 220, 100, 220, 3, 0);
    for (int k = 0; k < 256; ++k) ASSERT_EQ(table[k], k);
}

TEST(GrayQualitySteps, HighlightUpLiftsToWhite)
{
    uint8_t table[256];
    uint64_t nr[256];
    std::iota(table, table + 256, 0);
    for (int k = 0; k < 256; ++k) nr[k] = uint64_t(k + 1);
    highlight_up(table, nr, 200, 0);
    for (int k = 0; k <= 200; ++k) ASSERT_EQ(table[k], k + 55);
    for (int k = 201; k < 256; ++k) ASSERT_EQ(table[k], 255);
    EXPECT_EQ(nr[55], 1u);       // level 0 moved up by 55
    EXPECT_EQ(nr[254], 200u);    // level 199
    uint64_t gathered = 0;
    for (int k = 200; k < 256; ++k) gathered += uint64_t(k + 1);
    EXPECT_EQ(nr[255], gathered);
    EXPECT_EQ(nr[10], 0u);
}

TEST(GrayQualitySteps, TextAndCornerChecks)
{
    std::vector<uint8_t> flat(300 * 200, 128);
    EXPECT_EQ(CheckWord(flat.data(), 300, 200, 0, 255, 0), 0);

    // White first row and first column: corners A, B and C; D too when it is white.
    std::vector<uint8_t> work(40 * 30, 100);
    for (int x = 0; x < 40; ++x) work[x] = 255;
    for (int y = 0; y < 30; ++y) work[y * 40] = 255;
    uint64_t corners[8] = {};
    EXPECT_EQ(CutCorner(work.data(), corners, 30, 40), 7);
    EXPECT_EQ(corners[0], 30u);
    EXPECT_EQ(corners[1], 40u);
    work.back() = 255;
    EXPECT_EQ(CutCorner(work.data(), corners, 30, 40), 15);

    // Black runs of 10 along both edges from a corner, the rest of the 10 x 10 white:
    // 19 of 100 black is not a black corner for B, but A counts without the share.
    std::vector<uint8_t> black(40 * 30, 255);
    for (int i = 0; i < 10; ++i) black[i] = black[i * 40] = black[39 - i] = black[i * 40 + 39] = 0;
    uint64_t c2[8] = {};
    EXPECT_EQ(CutCornerBlack(black.data(), c2, 30, 40), 1);
}

TEST(GrayQualitySteps, EdgeCheckFindsBorders)
{
    const uint64_t w = 200, h = 160;
    for (uint64_t b : {6u, 2u}) {
        std::vector<uint8_t> work(w * h, 255);
        for (uint64_t y = 0; y < h; ++y)
            for (uint64_t x = 0; x < w; ++x)
                if (y < b || x < b || y >= h - b || x >= w - b) work[y * w + x] = 0;
        uint64_t t, d, l, r;
        uint8_t main, marked;
        CheckEdge(work.data(), h, w, &t, &d, &l, &r, &main, &marked);
        const uint64_t seen = b >= 4 ? b : 0;
        EXPECT_EQ(t, seen);
        EXPECT_EQ(d, seen);
        EXPECT_EQ(l, seen);
        EXPECT_EQ(r, seen);
        EXPECT_EQ(main, 250);
        EXPECT_EQ(marked, b >= 4 ? 0 : 250);
    }
}

struct GrayCase {
    const char* label;
    GrayPageRecipe recipe;
};

GrayPageRecipe Recipe(int background, int rampFrom, int rampTo, uint32_t rampColumns, int patch, int text,
                      uint32_t textRows, int noise, uint32_t salt)
{
    GrayPageRecipe r;
    r.background = background, r.rampFrom = rampFrom, r.rampTo = rampTo, r.rampColumns = rampColumns;
    r.patch = patch, r.text = text, r.textRows = textRows, r.noise = noise, r.salt = salt;
    return r;
}

GrayPageRecipe Hill(int centre, int width)
{
    GrayPageRecipe r;
    r.width = 200, r.height = 150, r.hillCentre = centre, r.hillWidth = width;
    return r;
}

// One page per reachable case. (B1 needs nr[T] / 2 below the white measure nr[255],
// which the smoothing never leaves: nr[255] is a quarter of the raw count at 254.)
const GrayCase kGrayCases[] = {
    {"A1", Recipe(154, 172, 239, 57, 0, -1, 0, 0, 76)},
    {"A21", Recipe(151, 67, 252, 35, 0, -1, 0, 11, 121)},
    {"A22", Recipe(173, 0, 0, 0, 212, -1, 0, 0, 0)},
    {"B21", Hill(180, 80)},
    {"B221a", Recipe(241, 0, 0, 0, 0, -1, 0, 6, 218)},
    {"B221b", Recipe(170, 0, 0, 0, 249, 39, 6, 10, 122)},
    {"B222A", Recipe(254, 0, 0, 0, 0, -1, 0, 9, 7)},
    {"B222B1", Recipe(233, 0, 0, 0, 32, -1, 0, 12, 518)},
    {"B222B2", Recipe(246, 98, 112, 63, 0, 42, 13, 0, 1)},
    {"C1", Recipe(172, 0, 0, 0, 0, -1, 0, 6, 434)},
    {"C2", Recipe(191, 14, 81, 95, 231, -1, 0, 8, 144)},
    {"C3", Recipe(172, 181, 242, 30, 76, -1, 0, 8, 260)},
    {"C4", Recipe(160, 0, 0, 0, 0, -1, 0, 0, 41)},
    {"C5", Recipe(238, 123, 126, 59, 94, -1, 0, 6, 8)},
};

class GrayQualityCase : public LibraryStateTest, public ::testing::WithParamInterface<GrayCase> {};

std::string CaseOf(const std::string& log)
{
    const std::string key = "] Case ";
    size_t at = log.rfind(key);
    if (at == std::string::npos) return "";
    size_t end = log.find('\n', at);
    return log.substr(at + key.size(), end - at - key.size());
}

// The case is told by its log line; a separate source is left as it was, and the
// result equals the in-place result byte for byte.
TEST_P(GrayQualityCase, ReachesItsCaseAndKeepsTheSource)
{
    const GrayCase& c = GetParam();
    LogInto(8);
    const auto page = MakeGrayPage(c.recipe);
    auto source = page;
    std::vector<uint8_t> out(page.size(), 0x5A);
    ASSERT_EQ(PhotoGray(out.data(), source.data(), c.recipe.width, c.recipe.height), 0);
    EXPECT_EQ(CaseOf(Log()), c.label);
    EXPECT_EQ(source, page);
    SetDebugLevel(0);
    auto inPlace = page;
    ASSERT_EQ(PhotoGray(inPlace.data(), inPlace.data(), c.recipe.width, c.recipe.height), 0);
    EXPECT_EQ(inPlace, out);
}

INSTANTIATE_TEST_SUITE_P(Cases, GrayQualityCase, ::testing::ValuesIn(kGrayCases),
                         [](const ::testing::TestParamInfo<GrayCase>& info) { return std::string(info.param.label); });

class GrayQualityPage : public LibraryStateTest {};

// A strip whose work image would be empty, and pages under 15 work pixels, come back
// as copies with result 0; every call advances the page count.
TEST_F(GrayQualityPage, TooSmallToAnalyseIsCopied)
{
    const int32_t before = PhotoGrayPageCount();
    std::vector<uint8_t> strip(100000);
    for (size_t i = 0; i < strip.size(); ++i) strip[i] = uint8_t(i * 7);
    std::vector<uint8_t> out(strip.size());
    EXPECT_EQ(PhotoGray(out.data(), strip.data(), 1, 100000), 0);
    EXPECT_EQ(out, strip);
    EXPECT_EQ(PhotoGray(out.data(), strip.data(), 100000, 1), 0);
    EXPECT_EQ(out, strip);
    uint8_t none = 7;
    EXPECT_EQ(PhotoGray(&none, &none, 0, 0), 0);
    EXPECT_EQ(PhotoGrayPageCount(), before + 3);
}

}  // namespace
