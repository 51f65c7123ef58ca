// The analysis main line on whole planes: dots stay ink, a rule is erased or kept by the
// request, a grid of rules is erased around its text, a band of five rules stays ink.
#include <gtest/gtest.h>

#include "form_line_fixture.h"
#include "imagelib/toolkit/form_line_analysis.h"

namespace {

struct Page : FormLinePlane {
    using FormLinePlane::FormLinePlane;
    ZRResult Analyse(uint8_t mask)
    {
        request = {mask, -1};
        return flrAnalyseObject(&image, &param, &request, &list);
    }
};

TEST(FormLineAnalysis, DotsSmallerThanAnyLineAreKept)
{
    Page p(300, 300);
    for (int k = 0; k < 6; ++k) p.Ink(20 + 40 * k, 30 + 30 * k, 20 + 40 * k + 3 + 20 * (k % 2), 30 + 30 * k + 25);
    const int32_t ink = p.Count(0);
    ASSERT_EQ(p.Analyse(3), 0);
    EXPECT_EQ(p.Count(16), ink);
}

TEST(FormLineAnalysis, ARuleIsErasedOrKeptByTheRequestedDirection)
{
    struct Case {
        bool vertical;
        uint8_t mask;
        uint8_t label;
    };
    // 2 px thick, 100 mm long at 300 dpi.
    for (const Case& c : {Case{false, 1, 64}, Case{false, 2, 32}, Case{true, 1, 32}, Case{true, 2, 64}}) {
        Page p(1300, 1300);
        if (c.vertical) p.Ink(600, 50, 601, 50 + 1180);
        else p.Ink(50, 600, 50 + 1180, 601);
        ASSERT_EQ(p.Analyse(c.mask), 0);
        EXPECT_EQ(p.Count(c.label), 2 * 1181) << c.vertical << int(c.mask);
    }
}

TEST(FormLineAnalysis, FiveRulesInOneBandStayInk)
{
    Page p(500, 120);
    for (int k = 0; k < 5; ++k) p.Ink(20, 10 + 20 * k, 419, 12 + 20 * k);
    p.Ink(20, 10, 23, 92);
    const int32_t ink = p.Count(0);
    ASSERT_EQ(p.Analyse(3), 0);
    EXPECT_EQ(p.Count(1), ink);
}

}  // namespace
