// The threshold families on hand-made working images: the flat rule and the leftover
// columns, the neighbourhood tests of the page classes, the band samples, the family
// without reduction, and random maps on the smallest pages (ASan checks the reach).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagelib/threshold/band_pass.h"
#include "imagelib/threshold/block_threshold.h"
#include "imagelib/threshold/threshold_100dpi.h"
#include "imagelib/threshold/threshold_family.h"
#include "work_images_of.h"

namespace {

using namespace orvel;

// Working images for cells of n x n pixels (n 1: the layout without reduction, whose
// maps have no spare row). Every buffer has its exact size.
struct Pages {
    int n;
    int64_t pixel, line, cols, rows;
    std::vector<uint8_t> gamma, result, reduced, edges;

    Pages(int cell, int64_t width, int64_t height, uint8_t gray, uint8_t cellValue)
        : n(cell), pixel(width), line(height), cols(width / cell), rows(height / cell),
          gamma(size_t(width * height), gray), result(size_t(width * height), 255),
          reduced(mapSize(), cellValue), edges(mapSize(), 0)
    {
    }

    size_t mapSize() const { return size_t((rows + (n > 1 ? 1 : 0)) * cols); }

    WorkImages images() const
    {
        return WorkImagesOf(gamma, const_cast<std::vector<uint8_t>&>(result), reduced, edges, pixel, line, cols, rows);
    }

    void run(const FamilyArgs& args)
    {
        if (n == 1)
            Threshold100dpi(images(), args);
        else
            ThresholdFamily(images(), args, n);
    }

    uint8_t& gray(int64_t x, int64_t y) { return gamma[size_t(y * pixel + x)]; }
    uint8_t& cell(int64_t x, int64_t y, std::vector<uint8_t>& map) { return map[size_t(y * cols + x)]; }
    bool black(int64_t x, int64_t y) const { return result[size_t(y * pixel + x)] == 0; }
};

uint32_t nextRandom(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

FamilyArgs argsOf(int pageClass, int64_t level, int flag = 0, bool skipCellPass = false)
{
    FamilyArgs a;
    a.pageClass = pageClass;
    a.level = level;
    a.flag = flag;
    a.skipCellPass = skipCellPass;
    return a;
}

// With no edges the cell pass paints a pixel when it and its cell are below the level;
// columns past the last whole cell follow the level alone, whatever the flag.
TEST(ThresholdFamily, FlatCellsAndLeftoverColumnsFollowTheLevel)
{
    for (int n : {2, 3, 4, 8}) {
        for (int flag : {0, -1}) {
            Pages p(n, 10 * n + n - 1, 10 * n + 1, 0, 0);
            uint32_t rng = uint32_t(n * 7 + flag);
            for (uint8_t& v : p.gamma)
                v = uint8_t(nextRandom(rng));
            for (uint8_t& v : p.reduced)
                v = uint8_t(nextRandom(rng));
            p.run(argsOf(30, 100, flag));
            // The top band also reaches the rows past the last whole cell row.
            for (int64_t y = 3 * n + p.line % n; y < n * (p.rows - 3); ++y) {
                for (int64_t x = 0; x < p.pixel; ++x) {
                    const bool darkPixel = p.gray(x, y) < 100;
                    const bool inCell = x < n * p.cols;
                    const bool want = inCell ? flag >= 0 && darkPixel && p.cell(x / n, y / n, p.reduced) < 100
                                             : darkPixel;
                    ASSERT_EQ(p.black(x, y), want) << "cell " << n << " flag " << flag << " at " << x << "," << y;
                }
            }
        }
    }
}

// One weak or strong centre cell on a page of 15 x 15 cells, gray 200 but for a
// 50 / 200 split in the kernel block of the centre. Marked neighbours lie two or three
// cells away, so their own blocks are flat and paint nothing. Pixel (0, 0) of the
// centre lies in its cross, pixel (-2, -2) only in its square.
struct NeighbourCase {
    const char* name;
    int pageClass;
    uint8_t centre;  // edge mark of the centre
    std::vector<std::pair<int, int>> weak, strong;
    int centreX;
    bool bimodal;
    enum { nothing, cross, square } want;
};

TEST(ThresholdFamily, NeighbourhoodTestsOfThePageClasses)
{
    const uint8_t kWeak = 0x80, kStrong = 0xC0;
    const std::vector<std::pair<int, int>> two = {{3, 3}, {-3, -3}}, four = {{3, 3}, {-3, -3}, {2, -2}, {-2, 2}},
                                           five = {{3, 3}, {-3, -3}, {2, -2}, {-2, 2}, {3, 0}};
    const NeighbourCase cases[] = {
        {"class 1, two marked cells", 1, kWeak, {{3, 3}}, {}, 7, true, NeighbourCase::nothing},
        {"class 1, three marked cells", 1, kWeak, two, {}, 7, true, NeighbourCase::square},
        {"class 5 acts as class 1", 5, kWeak, two, {}, 7, true, NeighbourCase::square},
        {"class 1, a strong neighbour", 1, kWeak, {}, {{-1, -3}}, 7, true, NeighbourCase::square},
        {"strong centre paints the cross", 1, kStrong, {}, {}, 7, true, NeighbourCase::cross},
        {"kernel refuses a flat block", 1, kWeak, two, {}, 7, false, NeighbourCase::nothing},
        {"class 30, five marked cells", 30, kWeak, four, {}, 7, true, NeighbourCase::nothing},
        {"class 30, six marked cells", 6, kWeak, five, {}, 7, true, NeighbourCase::cross},
        {"class 30 skips straight three up and down", 36, kWeak, {{3, 3}, {-3, -3}, {2, -2}, {0, 3}, {0, -3}}, {},
         7, true, NeighbourCase::nothing},
        {"class 40, weak neighbours only", 40, kWeak, five, {}, 7, true, NeighbourCase::nothing},
        {"class 37 acts as class 40", 37, kWeak, {}, {{3, -3}}, 7, true, NeighbourCase::cross},
        {"left border leaves out three up to the left", 1, kWeak, {}, {{-1, -3}}, 2, true, NeighbourCase::nothing},
        {"right border leaves out three down to the right", 1, kWeak, {}, {{1, 3}}, 13, true,
         NeighbourCase::nothing},
        {"inner cell sees three down to the right", 1, kWeak, {}, {{1, 3}}, 11, true, NeighbourCase::square},
    };
    for (int n : {3, 4, 8}) {
        for (const NeighbourCase& c : cases) {
            Pages p(n, 15 * n, 15 * n, 200, 128);
            const int cx = c.centreX, cy = 7;
            const int64_t px = int64_t(cx) * n, py = int64_t(cy) * n;
            if (c.bimodal)
                for (int r = -2; r <= 0; ++r)
                    for (int k = -2; k <= 3; ++k)
                        p.gray(px + k, py + r) = 50;
            p.cell(cx, cy, p.edges) = c.centre;
            for (auto [dx, dy] : c.weak)
                p.cell(cx + dx, cy + dy, p.edges) = kWeak;
            for (auto [dx, dy] : c.strong)
                p.cell(cx + dx, cy + dy, p.edges) = kStrong;
            p.run(argsOf(c.pageClass, 0));
            const std::string where = std::string(c.name) + ", cell " + std::to_string(n);
            EXPECT_EQ(p.black(px, py), c.want != NeighbourCase::nothing) << where;
            EXPECT_EQ(p.black(px - 2, py - 2), c.want == NeighbourCase::square) << where;
        }
    }
}

// Each band group samples from two columns before its first column to two after it,
// whatever its width. The sampled row is gray 100 (white) but for one black pixel of
// gray 230, which lifts the group's threshold over the band row's 110 when sampled.
TEST(BandPass, GroupsSampleTwoColumnsEitherSide)
{
    for (int width : {3, 4, 8}) {
        for (int offset : {-3, -2, 2, 3}) {
            Pages p(width, 3 * width, 2, 100, 0);
            std::fill(p.gamma.begin() + p.pixel, p.gamma.end(), 110);
            const int64_t group1 = width;
            p.gray(group1 + offset, 0) = 230;
            p.result[size_t(group1 + offset)] = 0;
            BandPass(p.images(), 0, 1, 1, width);
            const bool sampled = offset >= -2 && offset <= 2;
            for (int64_t x = group1; x < group1 + width; ++x)
                EXPECT_EQ(p.black(x, 1), sampled) << "width " << width << " offset " << offset << " column " << x;
        }
    }
}

// With the cell pass skipped only the bands paint: the bottom band from the row above
// the first cell row down over 3 cells plus the spare rows, then the top band from the
// first row of the bottom band.
TEST(ThresholdFamily, BandsAloneWhenTheCellPassIsSkipped)
{
    for (int n : {1, 3, 4, 8}) {
        const int anchor = 3 * n, bandRows = n == 1 ? 3 : 3 * n + 5 % n;
        Pages p(n, 10 * n + 1, 20 * n + (n == 1 ? 0 : 5 % n), 200, 0);
        std::fill_n(p.gamma.begin(), anchor * p.pixel, 225);
        p.run(argsOf(1, 128, 0, true));
        for (int64_t y = 0; y < p.line; ++y) {
            const bool want = y >= anchor && y < anchor + bandRows;
            for (int64_t x = 0; x < p.pixel; ++x)
                ASSERT_EQ(p.black(x, y), want) << "cell " << n << " at " << x << "," << y;
        }
    }
}

// The 5 x 5 kernel of the family without reduction: the same split as the 6 x 6 one
// on the 25 pixels centred on the cell.
TEST(ThresholdWithoutReduction, KernelKnownBlocks)
{
    struct Case {
        const char* name;
        uint8_t dark, bright;
        int darkRows;   // rows -2.. of the 5 x 5 block at `dark`
        uint8_t outer;  // row and column +3, outside the block
        int want;
        uint8_t level;
    } cases[] = {
        {"two populations", 50, 200, 2, 200, 1, 125},
        {"all above the start", 150, 200, 2, 50, 0, 100},
        {"dark mean 0", 0, 200, 2, 200, 0, 100},
        {"means too close", 98, 103, 2, 200, 0, 100},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> gray(100, c.outer);
        for (int r = -2; r <= 2; ++r)
            for (int k = -2; k <= 2; ++k)
                gray[size_t((4 + r) * 10 + 4 + k)] = r < -2 + c.darkRows ? c.dark : c.bright;
        std::vector<uint8_t> reduced(100, 100);
        ThresholdSet set;
        EXPECT_EQ(ComputeBlockThreshold5x5(&gray[44], &reduced[44], 10, 10, set), c.want) << c.name;
        EXPECT_EQ(set.centre, c.level) << c.name;
        if (c.want) {
            EXPECT_TRUE(set.left == c.level && set.right == c.level && set.top == c.level && set.bottom == c.level);
        }
    }
}

// Flat pixels: classes 1 and 40 need a dark cell and then also take the pixel below;
// class 30 looks at the pixel alone.
TEST(ThresholdWithoutReduction, FlatRuleByPageClass)
{
    for (int pageClass : {1, 30, 40}) {
        for (int flag : {0, -1}) {
            Pages p(1, 14, 14, 200, 255);
            p.gray(8, 5) = 50;  // dark pixel of a bright cell
            p.cell(4, 5, p.reduced) = 50;  // dark cell over a bright pixel, dark pixel below
            p.gray(4, 6) = 50;
            p.run(argsOf(pageClass, 100, flag));
            const bool painting = flag >= 0;
            const std::string where = "class " + std::to_string(pageClass) + " flag " + std::to_string(flag);
            EXPECT_EQ(p.black(8, 5), painting && pageClass == 30) << where;
            EXPECT_EQ(p.black(4, 6), painting) << where;
            EXPECT_FALSE(p.black(4, 5)) << where;
        }
    }
}

// After the kernel classes 1 and 30 paint the 3 x 3 square, class 40 the cross.
TEST(ThresholdWithoutReduction, SquareOrCrossAfterTheKernel)
{
    for (int pageClass : {1, 30, 40}) {
        Pages p(1, 16, 16, 200, 128);
        for (int r = -2; r <= -1; ++r)
            for (int k = -2; k <= 2; ++k)
                p.gray(8 + k, 8 + r) = 50;
        p.cell(8, 8, p.edges) = 0x80;
        p.cell(11, 11, p.edges) = 0xC0;
        p.run(argsOf(pageClass, 0));
        EXPECT_TRUE(p.black(8, 7)) << pageClass;
        EXPECT_EQ(p.black(7, 7), pageClass != 40) << pageClass;
        EXPECT_FALSE(p.black(6, 7)) << pageClass;  // in the block, outside both shapes
    }
}

// Random maps, marks and gray on the smallest pages and on pages just large enough
// for the cell pass, with exact buffers: nothing is read or written outside, and the
// result holds only black and white.
TEST(ThresholdFamily, RandomMapsOnSmallPagesStayInside)
{
    uint32_t rng = 5;
    const uint8_t marks[] = {0, 0, 0, 0x80, 0x08, 0xA0, 0xC0, 0x0E};
    for (int n : {1, 2, 3, 4, 8}) {
        for (int cellsWide : {0, 1, 3, 4, 7}) {
            for (int cellsHigh : {0, 1, 6, 7, 8, 10}) {
                for (int spare : {0, n - 1}) {
                    const int64_t w = int64_t(cellsWide) * n + spare, h = int64_t(cellsHigh) * n + spare;
                    if (w == 0 || h == 0)
                        continue;
                    for (int pageClass : {1, 30, 40}) {
                        Pages p(n, w, h, 0, 0);
                        for (uint8_t& v : p.gamma)
                            v = uint8_t(nextRandom(rng));
                        for (uint8_t& v : p.reduced)
                            v = uint8_t(nextRandom(rng));
                        for (uint8_t& v : p.edges)
                            v = marks[nextRandom(rng) % 8];
                        p.run(argsOf(pageClass, 128, pageClass == 40 ? -1 : 0));
                        for (uint8_t v : p.result)
                            ASSERT_TRUE(v == 0 || v == 255);
                    }
                }
            }
        }
    }
}

}  // namespace
