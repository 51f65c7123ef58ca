// The hole search's work on pages crowded with hole-sized shapes along their edges.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/cleanup/punch_hole_detection.h"
#include "imagelib/cleanup/punch_hole_removal.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The picture the export fuzzer lays under its pages: two levels changing every 24 bytes
// of the packed rows and every 16 rows. At 75 dpi a colour page of 193 pixels a row
// puts some sixty hole-sized outlines into the edge bands.
Bytes FuzzerPicture(int width, int height, int bpp)
{
    const size_t row = size_t(width) * bpp;
    Bytes page(row * height);
    for (size_t i = 0; i < page.size(); ++i) page[i] = uint8_t((i / row / 16 + i / 24) & 1 ? 230 : 30);
    return page;
}

// The row lookups of the shape searches stay within the page's budget and the overshoot
// of the one search that crosses it (less than the budget's floor). Unbounded, the first
// page spent 74 million and the second 104 million, some four times their budget.
TEST(PunchHoleSearch, WorkStaysWithinThePagesBound)
{
    const struct {
        int width, height;
        uint16_t resolution;
        uint8_t background;
    } pages[] = {
        {193, 196, 75, 0}, {193, 196, 75, 255},  // the found colour page on a dark and a white backing
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(testing::Message() << p.width << " x " << p.height << " at " << p.resolution << " dpi, backing "
                                        << int(p.background));
        const Bytes page = FuzzerPicture(p.width, p.height, 3);
        PHRHoleLists lists{};
        int64_t work = -1;
        ASSERT_EQ(phrFindPunchHoles(page.data(), p.width, p.height, p.resolution, 4, p.background, 50, &lists, &work),
                  0);
        const int w = p.width * 200 / p.resolution, h = p.height * 200 / p.resolution;
        EXPECT_GE(work, 0);
        EXPECT_LE(work, 2 * phrSearchBudget(w, h));
    }
}

}  // namespace
