// Whole-object analysis: nothing to do with one angle, the thickness filter skipping an
// angle, a later angle labelling the line, and a stroke block kept whole.
#include <gtest/gtest.h>

#include "form_line_fixture.h"
#include "imagelib/toolkit/form_line_whole_object.h"

namespace {

struct Whole : FormLinePlane {
    Whole() : FormLinePlane(400, 260)
    {
        Ink(20, 30, 219, 32);  // a 200 x 3 horizontal line
        Start(20, 30);
        object.iObjectKind = 1;
        object.awThicknessHist[5] = 9;
    }
    int32_t sx = 0, sy = 0;
    void Start(int32_t x, int32_t y)
    {
        Take(x, y);
        sx = x;
        sy = y;
    }
    ZRResult Run(std::initializer_list<int32_t> angles)
    {
        object.iNumOfAngles = 0;
        for (int32_t a : angles) object.aiAngle[object.iNumOfAngles++] = a;
        return flrAnalyseWholeObject(&image, &store, &param, sx, sy, &object, 1, &list, &request, &bufs);
    }
};

TEST(FormLineWholeObject, OneAngleOnlyResetsTheRunningMeasures)
{
    Whole w;
    ASSERT_EQ(w.Run({0}), 0);
    EXPECT_EQ(w.Count(1), 600);
    EXPECT_EQ(w.object.awThicknessHist[5], 0);
    EXPECT_EQ(w.param.iSpanAStartMin, 80);
    EXPECT_EQ(w.param.iSpanBEndMax, -1);
}

TEST(FormLineWholeObject, TooThickAnglesAreSkippedAndALaterOneLabelsTheLine)
{
    Whole skipped;
    ASSERT_EQ(skipped.Run({0, 30000}), 0);
    EXPECT_EQ(skipped.Count(1), 600);
    EXPECT_EQ(skipped.object.iObjectKind, 1);
    EXPECT_EQ(skipped.object.sTriedFlags, 0);

    Whole labelled;
    ASSERT_EQ(labelled.Run({0, 30000, -1000}), 0);
    EXPECT_EQ(labelled.object.aiAngle[2], 179000);
    EXPECT_EQ(labelled.Count(64), 600);
    EXPECT_EQ(labelled.object.iNumOfLinePixels, 600);
}

TEST(FormLineWholeObject, AStrokeBlockIsKeptWholeAsInk)
{
    // Four 12-px strokes, 200 tall, tied by a bar at top and bottom. Wide runs this close
    // together are lettering or hatching, not rules; 40 px apart they are no block.
    for (const int32_t gap : {30, 40}) {
        Whole w;
        const int32_t right = 220 + 4 * 12 + 3 * gap - 1;
        for (int32_t x = 220; x < right; x += 12 + gap) w.Ink(x, 40, x + 11, 239);
        w.Ink(220, 40, right, 43);
        w.Ink(220, 236, right, 239);
        w.Start(220, 40);
        const int32_t pixels = w.object.iPixelCount;
        w.object.iObjectKind = 32;
        ASSERT_EQ(w.Run({0, 0}), 0);
        EXPECT_EQ(w.object.sTriedFlags & 4, 4) << gap;
        EXPECT_EQ(w.Count(16) == pixels, gap == 30) << gap;
        EXPECT_EQ(w.object.iNumOfLinePixels, pixels) << gap;
    }
}

}  // namespace
