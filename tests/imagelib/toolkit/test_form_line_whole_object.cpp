// Whole-object analysis: nothing to do with one angle, the thickness filter skipping an
// angle, a later angle labelling the line, and a stroke block kept whole.
#include <gtest/gtest.h>

#include "form_line_fixture.h"
#include "imagelib/toolkit/form_line_whole_object.h"

namespace {

struct Whole : FormLinePlane {
    Whole() : FormLinePlane(260, 80)
    {
        Ink(20, 30, 219, 32);  // a 200 x 3 horizontal line
        Take(20, 30);
        object.iObjectKind = 1;
        object.awThicknessHist[5] = 9;
    }
    ZRResult Run(std::initializer_list<int32_t> angles)
    {
        object.iNumOfAngles = 0;
        for (int32_t a : angles) object.aiAngle[object.iNumOfAngles++] = a;
        return flrAnalyseWholeObject(&image, &store, &param, 20, 30, &object, 1, &list, &request, &bufs);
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

}  // namespace
