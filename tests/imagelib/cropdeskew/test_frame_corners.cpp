// Compensation counts along the image frame for a skewed document, and the source lines
// the lowest corner still needs below the strip.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "imagelib/cropdeskew/bottom_corner.h"
#include "imagelib/cropdeskew/frame_compensation.h"

namespace {

// Builds small edge maps and cropping records and checks the counts and line numbers derived from
// them. FrameCounts holds a 200 by 100 map and one count array for each side of the frame; a test
// marks pixels, calls run with an angle and looks for the count at one end of the marked run. The
// arrays start at -1, so a side that run fails to zero shows up in nonZero. The bottom corner test
// needs no map and works from border positions alone.
struct FrameCounts {
    // Declared before the map and the arrays because their initialisers use w and h; members are
    // initialised in this order.
    int w = 200, h = 100;
    std::vector<uint8_t> map = std::vector<uint8_t>(size_t(w) * h, 0);
    std::vector<int32_t> top = std::vector<int32_t>(w, -1), bottom = top, left = std::vector<int32_t>(h, -1),
                         right = left;
    int run(double angle)
    {
        return cdcCompensateRotatedBorder(map.data(), w, h, w, top.data(), left.data(), angle, right.data(),
                                          bottom.data(), 3, 10, 60);
    }
    static int nonZero(const std::vector<int32_t>& v)
    {
        return int(std::count_if(v.begin(), v.end(), [](int32_t c) { return c != 0; }));
    }
};

TEST(FrameCompensation, RunsAlongTheFrameCountAtTheCornerEnd)
{
    // The sign of the angle picks the end of the run that holds the count: column 20 for 2.0,
    // column 129 for -2.0.
    struct Case {
        const char* what;
        int gapWidth;
        double angle;
        int anchor;  // column holding the count, -1 none
    } cases[] = {
        {"a 10-pixel gap is bridged", 10, 2.0, 20},
        {"the other skew anchors at the run's end", 10, -2.0, 129},
        {"an 11-pixel gap splits the run", 11, 2.0, -1},
        {"under 0.1 degree nothing is counted", 10, 0.05, -1},
        {"0.1 degree already counts", 10, -0.1, 129},
    };
    for (const Case& k : cases) {
        FrameCounts f;
        const int second = 65 + k.gapWidth;
        // The end moves with the gap so that 45 + 55 = 100 columns stay marked in all cases.
        // Bridged, they give one count of 100, without the gap pixels; split by 11, neither piece
        // is counted.
        for (int x = 20; x < 130 + (k.gapWidth - 10); ++x)
            if (x < 65 || x >= second) f.map[size_t(x)] = 0x40;
        ASSERT_EQ(f.run(k.angle), 1) << k.what;
        EXPECT_EQ(FrameCounts::nonZero(f.top), k.anchor < 0 ? 0 : 1) << k.what;
        if (k.anchor >= 0) {
            EXPECT_EQ(f.top[size_t(k.anchor)], 100) << k.what;
        }
        // Also proves that the untouched sides were cleared from -1, even when the angle is too
        // small to count.
        EXPECT_EQ(FrameCounts::nonZero(f.left) + FrameCounts::nonZero(f.right) + FrameCounts::nonZero(f.bottom), 0);
    }
}

TEST(FrameCompensation, SideColumnsAndFailures)
{
    FrameCounts f;
    for (int y = 10; y < 90; ++y) f.map[size_t(y) * f.w] = f.map[size_t(y) * f.w + 1] = 0x80;
    ASSERT_EQ(f.run(3.0), 1);
    EXPECT_EQ(f.left[89], 160);  // two columns of 80 rows, at the run's last row
    EXPECT_EQ(FrameCounts::nonZero(f.left), 1);
    ASSERT_EQ(f.run(-3.0), 1);
    // On the left side the ends are swapped against the top: a positive angle uses the last row, a
    // negative one the first.
    EXPECT_EQ(f.left[10], 160);

    // A missing count array gives -10, while a missing map gives -2.
    EXPECT_EQ(cdcCompensateRotatedBorder(f.map.data(), f.w, f.h, f.w, nullptr, f.left.data(), 3.0, f.right.data(),
                                         f.bottom.data(), 3, 10, 60),
              -10);
    EXPECT_EQ(cdcCompensateRotatedBorder(nullptr, f.w, f.h, f.w, f.top.data(), f.left.data(), 3.0, f.right.data(),
                                         f.bottom.data(), 3, 10, 60),
              -2);
    EXPECT_EQ(FrameCounts::nonZero(f.top), 0);  // zeroed before the checks
    // The next to last argument goes from 10 to 60, equal to the last one, and the call is
    // refused.
    EXPECT_EQ(cdcCompensateRotatedBorder(f.map.data(), f.w, f.h, f.w, f.top.data(), f.left.data(), 3.0,
                                         f.right.data(), f.bottom.data(), 3, 60, 60),
              -2);
}

TEST(BottomCorner, LinesNeededBelowTheStrip)
{
    // The mirrored row reflects the positions across the 2000-pixel width: 2000 - 110 = 1890 and
    // 2000 - 880 = 1120. With the angle negated it must ask for the same 42 lines.
    struct Case {
        const char* what;
        double angle;
        CroppingInfo c;
        int lines;
    } cases[] = {
        // The bottom border meets the left border about 40 lines below the 500-line strip.
        {"corner 40 lines below", 3.0, {0, 110, 0, 880, 0, 300, 0, 480}, 42},
        {"mirrored", -3.0, {0, 0, 1890, 1120, 0, 0, 300, 480}, 42},
        {"under 1.5 degrees never asks", 1.4, {0, 110, 0, 900, 0, 300, 0, 480}, 0},
        {"corner inside the strip", 3.0, {0, 800, 0, 900, 0, 300, 0, 400}, 0},
    };
    for (const Case& k : cases) {
        CDCInfo info;
        info.CroppingInfo = k.c;
        // Starts at -1 so that an answer of 0 has to be written.
        int32_t lines = -1;
        cdcFindBottomCorner(&info, &lines, 2000, 500, k.angle);
        EXPECT_EQ(lines, k.lines) << k.what;
    }
}

}  // namespace
