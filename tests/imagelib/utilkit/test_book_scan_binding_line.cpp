// The binding line of a book spread: which family wins, where the line lies, and the
// images that have none.
#include <gtest/gtest.h>

#include <vector>

#include "book_spreads.h"
#include "imagelib/utilkit/book_scan.h"
#include "imagelib/utilkit/kit_pixels.h"

namespace {

// Column of a steep line (row of a flat one) at the image's middle.
double LineAtMiddle(const BSCLine& l, int w, int h)
{
    return l.steep ? (-double(l.b) * (h / 2) - l.c) / l.a : (-double(l.a) * (w / 2) - l.c) / l.b;
}

TEST(BookScanBindingLine, FindsTheBindingEitherWay)
{
    struct Case {
        bool flat;
        double binding;
    } cases[] = {{false, 200.5}, {false, 150.5}, {true, 200.5}, {true, 260.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flat " << c.flat << " binding " << c.binding);
        Spread s;
        s.flat = c.flat, s.binding = c.binding;
        if (c.flat) s.width = 280, s.height = 400;
        const std::vector<uint8_t> px = MakeSpread(s);
        BSCLine l{};
        ASSERT_EQ(bscDetectBindingLine(px.data(), s.width, s.height, &l), 0);
        EXPECT_EQ(l.steep, c.flat ? 0 : 1);
        EXPECT_NEAR(LineAtMiddle(l, s.width, s.height), c.binding, 2);
    }
}

// A diagonal shadow on a square image gives both families the same support: steep wins.
TEST(BookScanBindingLine, SupportTieGivesSteepLine)
{
    const int n = 200;
    std::vector<uint8_t> px(size_t(n) * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) px[size_t(y) * n + x] = uint8_t(120 + (x > y ? x - y : y - x) / 2);
    BSCLine l{};
    ASSERT_EQ(bscDetectBindingLine(px.data(), n, n, &l), 0);
    EXPECT_EQ(l.steep, 1);
    EXPECT_NEAR(LineAtMiddle(l, n, n), n / 2, 3);
}

// A spread whose gutter has no dark fold, on a gray backdrop showing along the top or
// down one side: the backdrop's edge is no binding, and the spread goes back as it came.
TEST(BookScanBindingLine, BackdropEdgeIsNoBinding)
{
    struct Case {
        const char* name;
        int x0, y0, x1, y1;  // the backdrop
    } cases[] = {{"along the top", 0, 0, 400, 28}, {"down the left side", 0, 0, 40, 280}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spread s;
        s.depth = 0;
        std::vector<uint8_t> px = MakeSpread(s);
        for (int y = c.y0; y < c.y1; ++y)
            for (int x = c.x0; x < c.x1; ++x) px[size_t(y) * s.width + x] = 128;
        BSCLine l{};
        EXPECT_EQ(bscDetectBindingLine(px.data(), s.width, s.height, &l), -1)
            << "steep " << int(l.steep) << " at " << LineAtMiddle(l, s.width, s.height);
        std::vector<uint8_t> out(px.size(), 0);
        uint8_t* dest = out.data();
        uint32_t w = 0, h = 0;
        ASSERT_EQ(bscBookScanCorrection(px.data(), s.width, s.height, kKitGray, kKitGray, 100, kBSCShadow, &dest, &w,
                                        &h),
                  0);
        EXPECT_EQ(out, px);
    }
}

TEST(BookScanBindingLine, NoLineOnBlankOrSmallImages)
{
    struct Case {
        int w, h;
        bool blank;
    } cases[] = {{400, 280, true}, {127, 280, false}, {400, 127, false}, {16, 16, false}, {1, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        Spread s;
        s.width = c.w, s.height = c.h, s.binding = c.w / 2 + 0.5;
        if (c.blank) s.depth = 0, s.nearText = s.farText = false;
        const std::vector<uint8_t> px = MakeSpread(s);
        BSCLine l{7, 7, 7, 7};
        EXPECT_EQ(bscDetectBindingLine(px.data(), c.w, c.h, &l), -1);
        EXPECT_EQ(l.a, 7);  // untouched
    }
}

TEST(BookScanLineHelpers, ConsensusAndSide)
{
    const int32_t points[] = {0, 0, 10, 10, 20, 20, 30, 30, 5, 40};
    BSCLine l{};
    EXPECT_EQ(bscConsensusLine(points, 5, 1, &l), 4);
    EXPECT_EQ(int64_t(l.a) * 25 + int64_t(l.b) * 25 + l.c, 0);
    BSCLine untouched{1, 2, 3, 0};
    EXPECT_EQ(bscConsensusLine(points, 1, 1, &untouched), 0);
    EXPECT_EQ(untouched.c, 3);

    const BSCLine vertical{1, 0, -50, 1}, horizontal{0, 1, -50, 0};
    EXPECT_EQ(bscSideOfLine(10, 7, &vertical), 3);
    EXPECT_EQ(bscSideOfLine(90, 7, &vertical), 4);
    EXPECT_EQ(bscSideOfLine(50, 7, &vertical), 0);
    EXPECT_EQ(bscSideOfLine(7, 10, &horizontal), 1);
    EXPECT_EQ(bscSideOfLine(7, 90, &horizontal), 2);
}

}  // namespace
