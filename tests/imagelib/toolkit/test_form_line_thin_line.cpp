// Single-line objects: labelled whole when thin, kept when short, recorded when short and
// thin; a thicker object with two candidate bands is left alone.
#include <gtest/gtest.h>

#include "form_line_fixture.h"
#include "imagelib/toolkit/form_line_thin_line.h"

namespace {

// Masks 1 and 2 trade labels with the direction: a long horizontal bar gets 64 for mask 1 and 32
// for mask 2, a vertical one the reverse. The 60-pixel bar ends up as 16 although it carries the
// same mask as the first case.
TEST(FormLineThinLine, ThinObjectsAreLabelledWholeAndListed)
{
    struct Case {
        bool vertical;
        int32_t length;
        uint8_t mask;
        uint8_t label;
    };
    for (const Case& c : {Case{false, 100, 1, 64}, Case{false, 100, 2, 32}, Case{false, 60, 1, 16},
                          Case{true, 100, 1, 32}, Case{true, 100, 2, 64}}) {
        FormLinePlane p(140, 140);
        // Corners are inclusive, so a length of 100 covers 10 to 109 and, being two pixels thick,
        // holds 200 pixels. That is the 2 * length expected below.
        if (c.vertical) p.Ink(20, 10, 21, 9 + c.length);
        else p.Ink(10, 20, 9 + c.length, 21);
        p.Take(c.vertical ? 20 : 10, c.vertical ? 10 : 20);
        p.request = {c.mask, -1};
        ASSERT_EQ(flrAnalyseThinLineObject(&p.image, &p.store, &p.param, p.object.iLeft, p.object.iTop, &p.object, 1,
                                           &p.list, &p.bufs, c.vertical ? 2 : 1, &p.request),
                  0);
        EXPECT_EQ(p.Count(c.label), 2 * c.length) << c.vertical << c.length << int(c.mask);
        EXPECT_EQ(p.object.iNumOfLinePixels, 2 * c.length);
        ASSERT_EQ(p.list.count, 1);
        EXPECT_EQ(p.list.first->iNumOfLinePixels, 2 * c.length);
        EXPECT_EQ(p.list.first->iLeft, p.object.iLeft);
    }
}

TEST(FormLineThinLine, TwoCandidateBandsLeaveTheObjectAlone)
{
    // Two 4-px bars 30 px apart joined at their left end.
    FormLinePlane p(300, 80);
    p.Ink(10, 10, 209, 13);
    p.Ink(10, 40, 209, 43);
    // The connector turns both bars into one object of 1600 + 104 = 1704 pixels.
    p.Ink(10, 10, 13, 43);
    p.Take(10, 10);
    ASSERT_EQ(flrAnalyseThinLineObject(&p.image, &p.store, &p.param, 10, 10, &p.object, 1, &p.list, &p.bufs, 1,
                                       &p.request),
              0);
    // Value 1 is untouched ink, so equality with the pixel count proves that no pixel was
    // relabelled.
    EXPECT_EQ(p.Count(1), p.object.iPixelCount);
    EXPECT_EQ(p.object.iNumOfLinePixels, 0);
    EXPECT_EQ(p.list.count, 0);
    // Direction 3 is neither horizontal (1) nor vertical (2) and is refused.
    EXPECT_EQ(flrAnalyseThinLineObject(&p.image, &p.store, &p.param, 10, 10, &p.object, 1, &p.list, &p.bufs, 3,
                                       &p.request),
              -4);
}

}  // namespace
