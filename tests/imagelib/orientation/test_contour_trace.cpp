/*
 * Paints shapes into a 600 x 600 bitmap, traces their borders and checks the recorded contours.
 * Tracer owns the bitmap, the visited marks and the storage behind the three lists, and Run fills
 * the lists from the painted pixels. Outer and inner contours share one points list, so its count
 * is the sum over both. Closed borders repeat their start point, which is why counts are one above
 * the number of border pixels.
 */
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/orientation/contour_trace.h"
#include "imagelib/orientation/region_binarize.h"

namespace {

struct Tracer {
    std::vector<uint8_t> bitmap = std::vector<uint8_t>(600 * 600), visited = bitmap;
    std::vector<int32_t> points;
    std::vector<AOContour> outer = std::vector<AOContour>(1000), inner = outer;
    AOContourLists lists{};

    explicit Tracer(int32_t pointCapacity = 1440000) : points(size_t(pointCapacity) * 2)
    {
        // Each list is a raw pointer, a count and a capacity over one of the vectors, so those
        // must not be resized afterwards, and a copied Tracer would still point into the original.
        // A point takes two integers, hence the doubled size of points.
        lists.points = {points.data(), 0, pointCapacity};
        lists.outer = {outer.data(), 0, 1000};
        lists.inner = {inner.data(), 0, 1000};
    }
    // Both corners are included: 10 to 12 paints three pixels.
    void Fill(int x0, int y0, int x1, int y1, uint8_t v = 255)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) bitmap[y * 600 + x] = v;
    }
    void Run() { AOExtractContours(bitmap.data(), visited.data(), lists); }
};

TEST(ContourTrace, LonePixelLineAndRing)
{
    Tracer t;
    t.Fill(10, 10, 10, 10);   // lone pixel: one point, not recorded
    t.Fill(20, 10, 24, 10);   // one-pixel line of 5: walked there and back, 9 points
    t.Fill(40, 40, 49, 49);   // ring: a 10 x 10 square with a 4 x 4 hole
    t.Fill(43, 43, 46, 46, 0);
    t.Run();
    ASSERT_EQ(t.lists.outer.count, 2);
    EXPECT_EQ(t.outer[0].left, 20);
    EXPECT_EQ(t.outer[0].right, 24);
    EXPECT_EQ(t.outer[0].count, 9);
    EXPECT_EQ(t.outer[0].height, 1);
    EXPECT_EQ(t.outer[1].count, 37);  // 36 boundary pixels and the start again
    EXPECT_EQ(t.outer[1].width, 10);
    EXPECT_EQ(t.outer[1].centreX, 44);
    ASSERT_EQ(t.lists.inner.count, 1);
    // The inner contour runs on the ink around the hole, one pixel outside its columns 43 to 46.
    EXPECT_EQ(t.inner[0].left, 42);
    EXPECT_EQ(t.inner[0].right, 47);
    EXPECT_EQ(t.lists.points.count, 9 + 37 + t.inner[0].count);
}

TEST(ContourTrace, ListsStopAtTheirCapacity)
{
    Tracer t;
    for (int i = 0; i < 1001; ++i) {  // 1,001 small squares
        const int x = 2 + (i % 99) * 6, y = 2 + (i / 99) * 6;
        t.Fill(x, y, x + 2, y + 2);
    }
    t.Run();
    EXPECT_EQ(t.lists.outer.count, 1000);
    // A 3 x 3 square gives 8 border pixels and the start again, 9 points. The contour that finds
    // the outer list full leaves no points behind either.
    EXPECT_EQ(t.lists.points.count, 1000 * 9);

    // A contour that would run past the points list is dropped, not written past it.
    Tracer small(30);
    small.Fill(10, 10, 12, 12);  // 9 points
    small.Fill(20, 20, 29, 29);  // 37 points: no room left
    small.Fill(40, 10, 42, 12);  // 9 points: fits again
    small.Run();
    ASSERT_EQ(small.lists.outer.count, 2);
    EXPECT_EQ(small.outer[1].left, 40);
    // The 37 points exceed the capacity of 30 by themselves, so that contour is lost in whatever
    // order the squares are met; it uses up no room, and 9 + 9 remain.
    EXPECT_EQ(small.lists.points.count, 18);
}

TEST(ContourTrace, ClippedKeepsContoursInsideTheSearchArea)
{
    Tracer t;
    t.Fill(10, 10, 14, 14);
    t.Fill(100, 100, 104, 104);
    // Window at (1000, 2000), scale 2: search area up to image x 1100 is bitmap x 50.
    AOExtractContoursClipped(t.bitmap.data(), t.visited.data(), 1000, 2000, 2, {1000, 2000, 1100, 2300},
                             {0, 0, 0, 0}, t.lists);
    // The second square fails on x alone: it starts at 100, past (1100 - 1000) / 2 = 50, while its
    // rows stay above (2300 - 2000) / 2 = 150.
    ASSERT_EQ(t.lists.outer.count, 1);
    EXPECT_EQ(t.outer[0].left, 10);
}

TEST(ContourTrace, OneWalkMarksItsPixelsAndStopsWritingAtTheRoom)
{
    Tracer t(4);
    t.Fill(10, 10, 12, 12);
    const AOTrace walk = AOTraceContour(t.bitmap.data(), t.visited.data(), 10 * 600 + 10, 0, t.lists.points);
    // The length counts the whole walk even when the points do not fit. The first points are
    // written, but the list's count stays 0, so they do not belong to the list.
    EXPECT_EQ(walk.length, 9) << "eight boundary pixels and the start again";
    EXPECT_FALSE(walk.fits);
    EXPECT_EQ(t.lists.points.count, 0);
    EXPECT_EQ(t.points[0], 10);
    EXPECT_EQ(t.points[1], 10);
    EXPECT_EQ(t.visited[11 * 600 + 11], 0) << "the inside is not walked";
    EXPECT_EQ(t.visited[12 * 600 + 12], 1);

    Tracer lone;
    lone.Fill(30, 30, 30, 30);
    const AOTrace one = AOTraceContour(lone.bitmap.data(), lone.visited.data(), 30 * 600 + 30, 0, lone.lists.points);
    EXPECT_EQ(one.length, 1);
    EXPECT_TRUE(one.fits);
}

TEST(ContourTrace, BoxOfThePoints)
{
    const int32_t pts[] = {10, 10, 14, 11, 12, 16, 9, 12};
    AOContour c{};
    AOContourBox(pts, 4, c);
    EXPECT_EQ(c.left, 9);
    EXPECT_EQ(c.right, 14);
    EXPECT_EQ(c.top, 10);
    EXPECT_EQ(c.bottom, 16);
    // Integer division rounds the centre down, (9 + 14) / 2 = 11, while width and height include
    // both ends: 14 - 9 + 1 = 6.
    EXPECT_EQ(c.centreX, 11);
    EXPECT_EQ(c.centreY, 13);
    EXPECT_EQ(c.width, 6);
    EXPECT_EQ(c.height, 7);
}

}  // namespace
