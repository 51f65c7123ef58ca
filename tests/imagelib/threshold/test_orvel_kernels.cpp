// Inner pieces of the dynamic-threshold engine against known answers: the cell
// kernel, the gamma curve and reduction, the background level and the edge map.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "imagelib/threshold/background_level.h"
#include "imagelib/threshold/block_threshold.h"
#include "imagelib/threshold/cell_paint.h"
#include "imagelib/threshold/cell_paint_sets.h"
#include "imagelib/threshold/edge_map.h"
#include "imagelib/threshold/engine_state.h"
#include "imagelib/threshold/gamma_reduce.h"
#include "imagelib/threshold/orvel.h"

namespace {

using namespace orvel;

// A 12 x 12 gray patch with the kernel's 6 x 6 block around pixel (6, 6) and a
// reduced map (cols 6) whose five start cells all hold `start`.
struct KernelCase {
    const char* name;
    std::vector<uint8_t> block;  // 36 values, row by row
    uint8_t start;
    int want;
    uint8_t level;  // threshold when want == 1, centre byte otherwise
};

TEST(CellKernel, KnownBlocks)
{
    auto halves = [](uint8_t a, uint8_t b) {
        std::vector<uint8_t> v(36, b);
        std::fill(v.begin(), v.begin() + 18, a);
        return v;
    };
    std::vector<uint8_t> spread(36);
    for (int i = 0; i < 36; ++i)
        spread[i] = uint8_t(i < 6 ? 10 : i < 12 ? 60 : 200 + i % 3);
    const KernelCase cases[] = {
        {"two populations", halves(50, 200), 100, 1, 125},
        {"all above the start", halves(150, 200), 100, 0, 100},
        {"all at or below", halves(50, 100), 100, 0, 100},
        {"means too close", halves(100, 105), 102, 0, 102},
        {"dark mean 0", halves(0, 200), 100, 0, 100},
        {"converges over three steps", spread, 30, 1, 118},
    };
    for (const KernelCase& c : cases) {
        std::vector<uint8_t> gray(144, 0);
        for (int r = 0; r < 6; ++r)
            for (int k = 0; k < 6; ++k)
                gray[(4 + r) * 12 + 4 + k] = c.block[r * 6 + k];
        std::vector<uint8_t> reduced(36, c.start);
        ThresholdSet set;
        EXPECT_EQ(ComputeBlockThreshold(&gray[6 * 12 + 6], &reduced[3 * 6 + 3], 6, 12, set), c.want) << c.name;
        EXPECT_EQ(set.centre, c.level) << c.name;
        if (c.want == 1) {
            EXPECT_EQ(set.left, c.level);
            EXPECT_EQ(set.right, c.level);
            EXPECT_EQ(set.top, c.level);
            EXPECT_EQ(set.bottom, c.level);
        }
    }
}

TEST(GammaReduction, CurveValues)
{
    uint8_t t[256];
    BuildGammaTable(100, t);
    const int at[][2] = {{1, 19}, {10, 57}, {50, 120}, {100, 165}, {128, 185}, {200, 228}, {254, 255}};
    for (const auto& p : at)
        EXPECT_EQ(t[p[0]], p[1]) << p[0];
    BuildGammaTable(165, t);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(t[i], i);
    BuildGammaTable(0, t);
    EXPECT_EQ(t[0], 255);
    BuildGammaTable(255, t);
    EXPECT_EQ(t[254], 0);
    EXPECT_EQ(t[255], 255);
    BuildGammaTable(166, t);
    EXPECT_EQ(t[166], 165);
}

SourcePage grayPage(const std::vector<uint8_t>& px, int w, int h, int stride)
{
    SourcePage p;
    p.data = px.data();
    p.pixel = w;
    p.line = h;
    p.stride = stride;
    return p;
}

TEST(GammaReduction, PathsAndDarkLevel)
{
    // 7 x 7 with a spare byte per row: the spare bytes must not leak into the images.
    std::vector<uint8_t> src(8 * 7, 0);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            src[y * 8 + x] = uint8_t(100 + 10 * x + y);
    std::vector<uint8_t> gamma(49), reduced(4 * 3, 0xEE);
    const uint8_t dark = ConvertGamma(grayPage(src, 7, 7, 8), 2, 200, 100, 0, gamma.data(), reduced.data());
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ(gamma[y * 7 + x], src[y * 8 + x]);
    EXPECT_EQ(reduced[0], (100 + 110 + 101 + 111) >> 2);
    EXPECT_EQ(reduced[3 * 3 + 0], 0xEE);  // the spare row is not written
    EXPECT_EQ(dark, reduced[0] + 1);  // plain path limit 49 / 100 = 0: the lowest cell

    // Level 166 with only a high byte of force: plain path; with 1: the curve.
    ConvertGamma(grayPage(src, 7, 7, 8), 2, 166, 100, 0x100, gamma.data(), reduced.data());
    EXPECT_EQ(gamma[0], 100);
    ConvertGamma(grayPage(src, 7, 7, 8), 2, 166, 100, 1, gamma.data(), reduced.data());
    EXPECT_LT(gamma[0], 100);

    // 32-bit pixels with the pad byte first, blue chosen by a filter above 3.
    std::vector<uint8_t> colour = {9, 1, 2, 3, 9, 4, 5, 6};
    SourcePage cp = grayPage(colour, 2, 1, 8);
    cp.bytesPerPixel = 4;
    cp.colourOffset = 1;
    cp.colorFilter = 5;
    std::vector<uint8_t> g2(2), r2(2);
    ConvertGamma(cp, 2, 200, 100, 0, g2.data(), r2.data());
    EXPECT_EQ(g2, (std::vector<uint8_t>{3, 6}));
}

// Without reduction every cell is its pixel: the thumbnail is the gray image itself.
TEST(GammaReduction, NoReductionKeepsEveryPixelAsACell)
{
    std::vector<uint8_t> src(5 * 3);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(90 + 7 * i);
    std::vector<uint8_t> gamma(15), reduced(15);
    Convert100dpiGamma(grayPage(src, 5, 3, 5), gamma.data(), reduced.data(), 200, 100, 0);
    EXPECT_EQ(gamma, src);
    EXPECT_EQ(reduced, src);
}

// Each area of a paint takes its own byte; with five equal bytes the crosses are the
// families' one-threshold crosses.
TEST(CellPaints, EachAreaWithItsByte)
{
    constexpr int kSide = 24, kAt = 10;
    std::vector<uint8_t> gray(kSide * kSide);
    for (size_t i = 0; i < gray.size(); ++i) gray[i] = uint8_t(i * 37 % 200 + 20);
    const ThresholdBytes bytes{60, 90, 120, 150, 180};
    using Paint = void (*)(const uint8_t*, uint8_t*, int64_t, const ThresholdBytes&);
    // The byte each painted pixel must meet, by offset from the cell's first pixel.
    struct Case {
        const char* name;
        Paint paint;
        uint8_t (*byteAt)(int dy, int dx);  // 0: outside the shape
    } const cases[] = {
        {"pixel cross", PaintPixelCross,
         [](int dy, int dx) -> uint8_t {
             if (dy == 0) return dx == -1 ? 60 : dx == 0 ? 180 : dx == 1 ? 90 : 0;
             if (dx == 0) return dy == -1 ? 120 : dy == 1 ? 150 : 0;
             return 0;
         }},
        {"3x3 block", PaintPixelBlock3x3,
         [](int dy, int dx) -> uint8_t {
             if (dx < -1 || dx > 1 || dy < -1 || dy > 1) return 0;
             if (dy == -1) return 120;
             if (dy == 1) return 150;
             return dx == -1 ? 60 : dx == 0 ? 180 : 90;
         }},
        {"6x6 block", PaintBlock6x6,
         [](int dy, int dx) -> uint8_t {
             if (dx < -2 || dx > 3 || dy < -2 || dy > 3) return 0;
             if (dy < 0) return 120;
             if (dy > 1) return dx == 0 || dx == 1 ? 150 : 120;
             return dx < 0 ? 60 : dx < 2 ? 180 : 90;
         }},
        {"cross of 4x4 cells", PaintCross600,
         [](int dy, int dx) -> uint8_t {
             if (dy >= 0 && dy <= 3) return dx >= -4 && dx <= 7 ? 60 : 0;
             if (dx < 0 || dx > 3) return 0;
             return dy >= -4 && dy < 0 ? 120 : dy >= 4 && dy <= 7 ? 150 : 0;
         }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(gray.size(), 255);
        c.paint(&gray[kAt * kSide + kAt], &out[kAt * kSide + kAt], kSide, bytes);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const uint8_t limit = c.byteAt(y - kAt, x - kAt);
                const bool black = limit != 0 && gray[y * kSide + x] <= limit;
                ASSERT_EQ(out[y * kSide + x], black ? 0 : 255) << c.name << " at " << x << "," << y;
            }
    }
    const ThresholdBytes same{111, 111, 111, 111, 111};
    for (const auto& [n, paint] : {std::pair<int, Paint>{1, PaintPixelCross}, {2, PaintCellCross2x2},
                                   {3, PaintCross300}}) {
        std::vector<uint8_t> named(gray.size(), 255), generic(gray.size(), 255);
        paint(&gray[kAt * kSide + kAt], &named[kAt * kSide + kAt], kSide, same);
        PaintCross(&gray[kAt * kSide + kAt], &generic[kAt * kSide + kAt], kSide, n, 111);
        EXPECT_EQ(named, generic) << n;
    }
}

struct BackgroundCase {
    const char* name;
    std::vector<uint8_t> top, bottom;  // first and last sample rows (20 wide)
    uint8_t hint;
    uint8_t want;
    int bkmin, bkmax;
};

TEST(BackgroundLevel, KnownBorders)
{
    auto row = [](uint8_t a, uint8_t b) {
        std::vector<uint8_t> r(20);
        for (int i = 0; i < 20; ++i)
            r[i] = i % 2 ? a : b;
        return r;
    };
    std::vector<uint8_t> blackSegment = row(230, 250);
    std::fill(blackSegment.begin(), blackSegment.begin() + 4, 0);
    // Top segments agree only on their largest value, bottom ones only on their smallest.
    auto segments = [](const int (&v)[5][2]) {
        std::vector<uint8_t> r;
        for (const auto& s : v)
            for (int k = 0; k < 4; ++k)
                r.push_back(uint8_t(s[k % 2]));
        return r;
    };
    const int topV[5][2] = {{10, 200}, {40, 200}, {0, 0}, {70, 200}, {100, 200}};
    const int bottomV[5][2] = {{150, 160}, {150, 180}, {0, 0}, {150, 210}, {150, 240}};
    const BackgroundCase cases[] = {
        {"black segment", blackSegment, row(230, 250), 255, 0, 0, 0},
        {"white segment", row(255, 255), row(10, 90), 0, 255, 0, 0},
        {"light band", row(230, 250), row(230, 250), 255, 240, 230, 250},
        {"dark band", row(10, 20), row(10, 20), 0, 16, 10, 26},
        {"top and bottom split", segments(topV), segments(bottomV), 0, 0, 0, 0},
    };
    engineState().engineDyThreshold = 20;
    for (const BackgroundCase& c : cases) {
        std::vector<uint8_t> sample(20 * 3, 128);
        std::copy(c.top.begin(), c.top.end(), sample.begin());
        std::copy(c.bottom.begin(), c.bottom.end(), sample.begin() + 40);
        std::vector<uint8_t> src(64, 0);
        uint8_t bg = c.hint;
        DetectBackgroundColor(grayPage(src, 8, 8, 8), sample.data(), 20, 3, 0, bg);
        EXPECT_EQ(bg, c.want) << c.name;
        if (c.want != 0 && c.want != 255) {
            EXPECT_EQ(engineState().bkmin, c.bkmin) << c.name;
            EXPECT_EQ(engineState().bkmax, c.bkmax) << c.name;
        }
    }
    // A uniform border next to a colourful run of the source is no backing.
    std::vector<uint8_t> rgb(3 * 160 * 10, 0);
    for (size_t i = 0; i < rgb.size(); i += 3)
        rgb[i] = 250;
    SourcePage cp = grayPage(rgb, 160, 10, 480);
    cp.bytesPerPixel = 3;
    cp.scanMode = 4;
    std::vector<uint8_t> sample(150 * 3, 240);
    uint8_t bg = 255;
    DetectBackgroundColor(cp, sample.data(), 150, 3, 0, bg);
    EXPECT_EQ(bg, 0);
    OrvelResetEngine();
}

TEST(EdgeMap, MarksFallOnTheDarkSideAndSetThePageClass)
{
    // 8 x 4 cells: a step from 200 to 100 between columns 3 and 4.
    const int64_t cols = 8, rows = 4;
    std::vector<uint8_t> t(cols * (rows + 1), 0);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            t[y * cols + x] = x < 4 ? 200 : 100;
    std::vector<uint8_t> m(t.size(), 0);
    BuildEdgeMap(t.data(), m.data(), cols, rows, 20);
    EXPECT_EQ(m[2 * cols + 4], 0xE0);  // darker cell right of the step, strong
    EXPECT_EQ(m[2 * cols + 3], 0);
    EXPECT_EQ(PageClassOf(m.data(), cols, rows), 1);
    // The same step brightening: the mark goes back onto the darker left cell.
    for (auto& v : t)
        v = v == 200 ? 100 : v == 100 ? 200 : v;
    std::fill(m.begin(), m.end(), 0);
    BuildEdgeMap(t.data(), m.data(), cols, rows, 20);
    EXPECT_EQ(m[2 * cols + 3] & 0xE0, 0xE0);
    std::vector<uint8_t> empty(t.size(), 0);
    EXPECT_EQ(PageClassOf(empty.data(), cols, rows), 30);
    EXPECT_EQ(PageClassOf(m.data(), cols, 2), 30);
}

// A thin light stroke on tinted paper (one cell 28 darker than paper at 180 as scanned,
// 200 after the curve of a page whose paper level is 143) keeps its weak mark. On a page
// the curve lifted, a full step of the sensitivity keeps its mark on white paper too
// (light text where the page is lit best), while a faint ramp there stays out; where
// the curve does not apply, white paper keeps out both.
TEST(EdgeMap, WhitePaperLimitFollowsTheCurve)
{
    struct Case {
        const char* name;
        uint8_t paper, shoulder, stroke, pageLevel;  // shoulder: the cells beside the stroke
        bool marked;
    } const cases[] = {
        {"tinted paper lifted by the curve", 200, 200, 172, 143, true},
        {"white paper lifted by the curve, a full step", 225, 225, 197, 143, true},
        {"white paper lifted by the curve, a faint ramp", 225, 213, 200, 143, false},
        {"light page, no curve", 200, 200, 172, 200, false},
        {"light page, paper below white", 185, 185, 157, 200, true},
    };
    const int64_t cols = 8, rows = 4;
    for (const Case& c : cases) {
        std::vector<uint8_t> t(cols * (rows + 1), c.paper);
        for (int y = 0; y < rows; ++y) {
            t[y * cols + 3] = t[y * cols + 5] = c.shoulder;
            t[y * cols + 4] = c.stroke;
        }
        std::vector<uint8_t> m(t.size(), 0);
        BuildEdgeMap(t.data(), m.data(), cols, rows, 20, CurvedValue(kWhitePaper, c.pageLevel, 0));
        EXPECT_EQ(m[2 * cols + 4] != 0, c.marked) << c.name;
    }
    EXPECT_EQ(CurvedValue(kWhitePaper, 200, 0), kWhitePaper);
    EXPECT_GT(CurvedValue(kWhitePaper, 143, 0), 200);
}

}  // namespace
