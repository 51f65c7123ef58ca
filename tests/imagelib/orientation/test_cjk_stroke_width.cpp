/*
 * Draws black rectangles on white planes and checks the stroke width estimated from their ink
 * runs, along with the ink tertiles that the same call writes into the word. Each plane is packed,
 * so its width also serves as the row stride.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cjk_stroke_fixtures.h"
#include "imagelib/orientation/cjk_stroke_width.h"

namespace {

struct Plane {
    int w, h;
    std::vector<uint8_t> px;
    Plane(int width, int height) : w(width), h(height), px(size_t(width) * height, 255) {}
    void Ink(int r0, int c0, int rows, int cols)
    {
        for (int r = r0; r < r0 + rows; ++r)
            for (int c = c0; c < c0 + cols; ++c) px[size_t(r) * w + c] = 0;
    }
    int Estimate(AOWord* word) const { return EstimateStrokeWidth(px.data(), w, h, w, word); }
};

TEST(CjkStrokeWidth, MediansAndTertiles)
{
    auto word = cjktest::ZeroWord();
    Plane bars(40, 40);
    for (int c = 2; c < 38; c += 8) bars.Ink(5, c, 30, 3);
    EXPECT_EQ(bars.Estimate(word.get()), 3);  // 3 across, 30 along: far apart, the smaller

    Plane square(20, 20);
    square.Ink(0, 0, 9, 9);
    // Each of the 9 inked rows holds 9 of 81 pixels: a third, 27, is reached at row 2 and two
    // thirds, 54, at row 5. Columns behave alike.
    EXPECT_EQ(square.Estimate(word.get()), 9);
    EXPECT_EQ(word->ink_rows[0], 2);
    EXPECT_EQ(word->ink_rows[1], 5);
    EXPECT_EQ(word->ink_cols[0], 2);
    EXPECT_EQ(word->ink_cols[1], 5);

    Plane blank(10, 10);
    // Without ink there is no run to measure, and the estimate is 30.
    EXPECT_EQ(blank.Estimate(word.get()), 30);
}

// Runs of 100 and more and profiles past 256 lines stay inside their histograms.
TEST(CjkStrokeWidth, LongRunsAndLargePlanes)
{
    auto word = cjktest::ZeroWord();
    Plane full(300, 300);
    full.Ink(0, 0, 300, 300);
    // Runs of 300 are reported as 99.
    EXPECT_EQ(full.Estimate(word.get()), 99);
}

}  // namespace
