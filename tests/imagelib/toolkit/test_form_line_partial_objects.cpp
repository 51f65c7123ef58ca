// Partial objects: the ring search, the dominant neighbour label, small parts taking
// their neighbours' label or staying near kept ink, and the page-wide budget.
#include <gtest/gtest.h>

#include "form_line_fixture.h"
#include "imagelib/toolkit/form_line_neighbours.h"
#include "imagelib/toolkit/form_line_partial_objects.h"

namespace {

TEST(FormLinePartialObjects, RingsReachTwoMillimetresAndSkipTheCentre)
{
    // 2 mm at 300 dpi: 24 rings, the square of half-side 24.
    struct Case {
        int32_t dx, dy;
        int32_t mode;
        uint8_t value;
        int32_t hit;
    };
    for (const Case& c : {Case{24, 0, 1, 16, 1}, Case{25, 0, 1, 16, 0}, Case{-24, 24, 1, 16, 1}, Case{0, 0, 1, 16, 0},
                          Case{3, -5, 1, 0, 1}, Case{3, -5, 2, 0, 0}, Case{10, 10, 1, 64, 0}}) {
        FormLinePlane p(100, 100);
        p.pixels[(50 + c.dy) * 100 + 50 + c.dx] = c.value;
        EXPECT_EQ(flrRingHasLabel(&p.image, {50, 50}, 2, 1, 16, c.mode), c.hit) << c.dx << "," << c.dy;
    }
    // Near the border the clamped sides are not tested, the others still are.
    FormLinePlane edge(100, 100);
    edge.pixels[5 * 100 + 20] = 16;
    EXPECT_EQ(flrRingHasLabel(&edge.image, {2, 5}, 2, 1, 16, 1), 1);
}

TEST(FormLinePartialObjects, DominantNeighbourWinsByCountThenByFirstSeen)
{
    // A part of label 2 on row 5, columns 10..17; neighbours above it.
    struct Case {
        int n64, n16;
        bool sixteenFirst;
        uint8_t want;
    };
    for (const Case& c : {Case{5, 3, true, 64}, Case{3, 3, true, 16}, Case{3, 3, false, 64}, Case{0, 0, false, 128}}) {
        FormLinePlane p(30, 10);
        p.Ink(10, 5, 17, 5, 2);
        int x = 10;
        auto put = [&](int n, uint8_t v) {
            for (int i = 0; i < n; ++i) p.pixels[4 * 30 + x++] = v;
        };
        if (c.sixteenFirst) put(c.n16, 16), put(c.n64, 64);
        else put(c.n64, 64), put(c.n16, 16);
        const ZRRect box{10, 17, 5, 5};
        EXPECT_EQ(flrDominantNeighbourLabel(&p.image, &box, 2, 112), c.want) << c.n64 << c.n16;
    }
}

// An object of small dots (label 1) beside finished ink.
struct Dots : FormLinePlane {
    Dots() : FormLinePlane(200, 60)
    {
        Ink(10, 10, 14, 14, 1);     // touches the 64 line below
        Ink(10, 15, 60, 16, 64);
        Ink(100, 10, 103, 13, 1);   // far from everything: paper only
        Ink(150, 40, 153, 43, 1);   // 16 ink within 2 mm
        Ink(160, 40, 161, 50, 16);
        object.iLeft = 0, object.iRight = 199, object.iTop = 0, object.iBottom = 59;
        object.iPixelCount = 25 + 16 + 16;
        object.iNumOfAngles = 1;
    }
    int32_t counter = 0;
    ZRResult Run()
    {
        const ZRRect box{0, 199, 0, 59};
        return flrAnalysePartialObjects(&image, &store, &param, &request, &box, 1, 2, &object, 1, &counter, &bufs);
    }
    uint8_t At(int x, int y) const { return pixels[y * 200 + x]; }
};

TEST(FormLinePartialObjects, SmallPartsTakeTheirNeighboursLabelOrStayNearKeptInk)
{
    Dots d;
    ASSERT_EQ(d.Run(), 0);
    EXPECT_EQ(d.At(12, 12), 64);
    EXPECT_EQ(d.At(101, 11), 16);
    EXPECT_EQ(d.At(151, 41), 2);
    EXPECT_EQ(d.counter, 3);
    EXPECT_EQ(d.object.iNumOfLinePixels, 25 + 16);
}

TEST(FormLinePartialObjects, TheBudgetStopsTheScanAtTheNextPart)
{
    Dots d;
    d.param.iMaxPartialObjects = 1;
    ASSERT_EQ(d.Run(), 0);
    EXPECT_EQ(d.At(12, 12), 64);
    EXPECT_EQ(d.At(101, 11), 1);
    EXPECT_EQ(d.counter, 1);
}

}  // namespace
