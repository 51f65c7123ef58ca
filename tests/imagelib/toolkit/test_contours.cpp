// Contour extraction by event table on small rasters, and the grouping of holes under the
// outer contours that hold them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "counting_allocator.h"
#include "imagelib/toolkit/contours.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// Packs rows of '#' (foreground) and '.' into 1-bit rows of bytesPerRow bytes.
std::vector<uint8_t> Raster(const std::vector<std::string>& rows, int32_t* bytesPerRow)
{
    *bytesPerRow = int32_t(rows[0].size() + 7) / 8;
    // The bytes start at zero, so unused bits at the end of a row are background. That matters
    // because the extractor is given bytes per row, not a width in pixels. Eleven columns take (11
    // + 7) / 8 = 2 bytes, and column 9 is bit 0x40 of the second byte.
    std::vector<uint8_t> r(rows.size() * size_t(*bytesPerRow));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] == '#') r[y * *bytesPerRow + x / 8] |= uint8_t(0x80 >> (x % 8));
    return r;
}

// Runs one extraction in its constructor and owns both resulting arrays until its destructor frees
// them, so keep it as a local and do not copy it. The packed raster is gone once the constructor
// returns, which means the contours must carry their own points. Tests have to look at result
// before they use the arrays.
struct Contours {
    ZRContour* outer = nullptr;
    ZRContour* holes = nullptr;
    int32_t outerCount = 0, holeCount = 0, largestOuter = -1, largestHole = -1;
    ZRResult result = 0;

    explicit Contours(const std::vector<std::string>& rows)
    {
        int32_t bpr;
        const std::vector<uint8_t> r = Raster(rows, &bpr);
        result = zrExtractContours(r.data(), bpr, int32_t(rows.size()), &outer, &outerCount, &largestOuter, &holes,
                                   &holeCount, &largestHole);
    }
    ~Contours()
    {
        zrFreeContourArray(outer, outerCount);
        zrFreeContourArray(holes, holeCount);
    }
};

// Collects a contour's points without regard to where the trace starts or which way it runs. A
// multiset rather than a set, so a pixel visited twice is still counted twice.
std::multiset<std::pair<int, int>> Points(const ZRContour& c)
{
    std::multiset<std::pair<int, int>> p;
    for (int32_t i = 0; i < c.iPointCount; ++i) p.insert({c.ipX[i], c.ipY[i]});
    return p;
}

TEST(ContourExtraction, SmallShapes)
{
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        int outer, holes, outerPoints, holePoints, width, height;
    };
    // The point counts follow a trace around the ink. The 3x3 square has 8 because its middle
    // pixel is not on the boundary. The row of five also has 8: its two ends once and its three
    // inner pixels twice, going out and coming back. An isolated pixel yields no contour at all.
    const Case cases[] = {
        {"isolated pixel", {".....", "..#..", "....."}, 0, 0, 0, 0, 0, 0},
        {"3x3 square", {".....", ".###.", ".###.", ".###.", "....."}, 1, 0, 8, 0, 3, 3},
        {"5x5 ring", {"#####", "#####", "##.##", "#####", "#####"}, 1, 1, 16, 4, 5, 5},
        {"row of five", {"......", "#####.", "......"}, 1, 0, 8, 0, 5, 1},
        {"diagonal pair", {"#..", ".#.", "..."}, 1, 0, 2, 0, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Contours got(c.rows);
        ASSERT_EQ(got.result, 0);
        ASSERT_EQ(got.outerCount, c.outer);
        ASSERT_EQ(got.holeCount, c.holes);
        if (c.outer) {
            const ZRContour& o = got.outer[0];
            EXPECT_EQ(o.iKind, 1);
            EXPECT_EQ(o.iPointCount, c.outerPoints);
            EXPECT_EQ(o.iWidth, c.width);
            EXPECT_EQ(o.iHeight, c.height);
            // Contour points are pixels of the ink, not of the background beside it, so each can
            // be looked up in the drawing.
            for (int32_t i = 0; i < o.iPointCount; ++i)
                EXPECT_EQ(c.rows[size_t(o.ipY[i])][size_t(o.ipX[i])], '#') << "a contour point off the ink";
        }
        if (c.holes) {
            EXPECT_EQ(got.holes[0].iKind, 0);
            EXPECT_EQ(got.holes[0].iPointCount, c.holePoints);
            // A hole's points lie on the ink around the gap, so a single empty pixel at (2,2)
            // gives a box from 1 to 3, which is 3 wide rather than 1.
            EXPECT_EQ(got.holes[0].iWidth, 3);
            EXPECT_EQ(got.holes[0].iHeight, 3);
        }
    }
}

TEST(ContourExtraction, PointsOfTheSquareAndTheRing)
{
    // The ink touches the top, left and bottom edges of this raster, so the area beyond them must
    // act as background.
    Contours square({"###", "###", "###"});
    ASSERT_EQ(square.outerCount, 1);
    EXPECT_EQ(Points(square.outer[0]), (std::multiset<std::pair<int, int>>{
                                           {0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}));
    Contours ring({"#####", "#####", "##.##", "#####", "#####"});
    ASSERT_EQ(ring.holeCount, 1);
    // Only the four direct neighbours of the gap belong to the hole's contour; the diagonal ones
    // are cut off by the 8-connected trace.
    EXPECT_EQ(Points(ring.holes[0]), (std::multiset<std::pair<int, int>>{{2, 1}, {1, 2}, {3, 2}, {2, 3}}));
}

// Outer contours and holes with their point counts, fixed once beside OpenCV findContours
// (two-level hierarchy, every boundary point kept) on the same raster.
TEST(ContourExtraction, CountsOfMixedShapes)
{
    const std::vector<std::string> rows = {
        "##########......#.#.#...",
        "#........#......#.#.#...",
        "#..####..#..............",
        "#..#..#..#...######.....",
        "#..####..#...#....#.....",
        "#........#...#.##.#..#..",
        "##########...#....#.#.#.",
        ".............######..#..",
        "..#.....................",
        ".###....#..#..#.........",
        "..#......##...##........",
    };
    Contours got(rows);
    ASSERT_EQ(got.result, 0);
    // Sorting the counts into multisets makes the check independent of the order in which contours
    // are found.
    std::multiset<int> outerPoints, holePoints;
    for (int32_t i = 0; i < got.outerCount; ++i) outerPoints.insert(got.outer[i].iPointCount);
    for (int32_t i = 0; i < got.holeCount; ++i) holePoints.insert(got.holes[i].iPointCount);
    // The 30 is the 10 x 7 frame, 2 * (10 + 7) - 4, and 18 and 10 are the 6 x 5 and 4 x 3 boxes by
    // the same sum. The 6 is the open line of four pixels near the bottom: two ends once, two
    // inner pixels twice.
    EXPECT_EQ(outerPoints, (std::multiset<int>{2, 2, 2, 2, 3, 4, 4, 6, 10, 18, 30}));
    // A rectangular gap of w x h pixels has 2 * (w + h) points around it: 1 x 1 gives 4, 2 x 1
    // gives 6, 4 x 3 gives 14 and 8 x 5 gives 26.
    EXPECT_EQ(holePoints, (std::multiset<int>{4, 6, 14, 26}));
    ASSERT_GE(got.largestOuter, 0);
    EXPECT_EQ(got.outer[got.largestOuter].iWidth * got.outer[got.largestOuter].iHeight, 70);
    // The largest hole has the same 10 x 7 box as the largest outer contour, because its points
    // lie on the frame that encloses it.
    EXPECT_EQ(got.holes[got.largestHole].iWidth * got.holes[got.largestHole].iHeight, 70);
}

TEST(ContourExtraction, ArraysGrowPast300)
{
    // 320 pixel pairs apart from each other: each an outer contour
    std::vector<std::string> rows;
    for (int r = 0; r < 16; ++r) {
        // The blank row keeps pairs in neighbouring lines from joining at their corners. Sixteen
        // lines of twenty pairs make 320 contours; single pixels would not do, since they produce
        // none.
        rows.push_back(std::string(80, '.'));
        std::string line;
        for (int i = 0; i < 20; ++i) line += "##..";
        rows.push_back(line);
    }
    Contours got(rows);
    ASSERT_EQ(got.result, 0);
    EXPECT_EQ(got.outerCount, 320);
    for (int32_t i = 0; i < got.outerCount; ++i) ASSERT_EQ(got.outer[i].iPointCount, 2);
}

TEST(ContourExtraction, RunningOutOfMemoryHandsOutNothing)
{
    // The refusal comes at the first, fourth and thirteenth allocation, so the extraction is
    // interrupted at different depths.
    for (long n : {0L, 3L, 12L}) {
        // Declared before got, so the contours are destroyed while the counting functions are
        // still installed.
        CountingAllocator alloc;
        CountingAllocator::FailAfter(n);
        Contours got({"#####", "#####", "##.##", "#####", "#####"});
        EXPECT_EQ(got.result, ZR_ERR_NOMEM) << n;
        EXPECT_EQ(got.outer, nullptr);
        // Read while got still exists, so the extraction itself must have freed its partial work;
        // the destructor has not run yet.
        EXPECT_EQ(CountingAllocator::Live(), 0) << n;
    }
}

TEST(ContourGrouping, HolesGoToTheRegionsHoldingThem)
{
    // the lone pixel at the bottom has no contour
    Contours got({"#######.###", "#.#.#.#.#.#", "#######.###", "...........", "#.........."});
    ASSERT_EQ(got.outerCount, 2);
    ASSERT_EQ(got.holeCount, 4);
    ZRRegion* regions = nullptr;
    int32_t count = 0;
    ASSERT_EQ(zrGroupContours(1, &regions, &count, got.outer, got.outerCount, 100, 100, got.holes, got.holeCount,
                              100, 100),
              0);
    ASSERT_EQ(count, 2);
    std::multiset<int> holes;
    for (int32_t i = 0; i < count; ++i) {
        holes.insert(regions[i].iHolesInside);
        EXPECT_EQ(regions[i].iHolesStored, regions[i].iHolesInside);
        for (int32_t h = 0; h < regions[i].iHolesStored; ++h) EXPECT_EQ(regions[i].apHoles[h]->iPointCount, 4);
    }
    // The block seven pixels wide encloses three gaps and the block three pixels wide encloses
    // one.
    EXPECT_EQ(holes, (std::multiset<int>{1, 3}));
    // got still frees its own contours afterwards, so freeing the regions must not free the holes
    // they point to.
    zrFreeRegionArray(&regions, count);
    EXPECT_EQ(regions, nullptr);

    // limits below every extent: no region, no array
    EXPECT_EQ(zrGroupContours(1, &regions, &count, got.outer, got.outerCount, 0, 0, got.holes, got.holeCount, 100,
                              100),
              0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(regions, nullptr);
    // Having no outer contours is a parameter error, unlike the call above, where limits that
    // exclude all of them give a successful empty result.
    EXPECT_EQ(zrGroupContours(1, &regions, &count, got.outer, 0, 100, 100, got.holes, got.holeCount, 100, 100),
              ZR_ERR_PARAM);
}

TEST(ContourGrouping, MoreThanTwentyHolesAreCountedAndTwentyKept)
{
    std::vector<std::string> rows = {std::string(51, '#'), "#", std::string(51, '#')};
    // The middle row becomes 1 + 25 * 2 = 51 pixels, as wide as the solid rows, with 25 single
    // gaps at the odd columns.
    for (int i = 0; i < 25; ++i) rows[1] += ".#";
    Contours got(rows);
    ASSERT_EQ(got.outerCount, 1);
    ASSERT_EQ(got.holeCount, 25);
    ZRRegion* regions = nullptr;
    int32_t count = 0;
    ASSERT_EQ(zrGroupContours(1, &regions, &count, got.outer, 1, 100, 100, got.holes, 25, 100, 100), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(regions[0].iHolesInside, 25);
    EXPECT_EQ(regions[0].iHolesStored, kZrRegionHoleSlots);
    // The last kept slot matches hole 19, so the first twenty are stored in array order and the
    // later five are only counted.
    EXPECT_EQ(regions[0].apHoles[19]->iMinX, got.holes[19].iMinX);
    zrFreeRegionArray(&regions, count);
}

}  // namespace
