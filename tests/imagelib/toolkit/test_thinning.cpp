// Zhang-Suen thinning on small bitmaps. The expected skeletons were worked out by hand
// with the classic two-pass rules (outside the plane is background); scikit-image's
// thinning variants keep other pixels at stroke ends and corners, so they are no oracle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagelib/services/allocator.h"
#include "imagelib/toolkit/records.h"
#include "imagelib/toolkit/thinning.h"

namespace {

// '#' is ink (0), anything else background (255, or 128 for '+').
std::vector<uint8_t> Plane(const std::vector<std::string>& rows)
{
    std::vector<uint8_t> p;
    for (const std::string& r : rows)
        for (char c : r) p.push_back(c == '#' ? 0 : c == '+' ? 128 : 255);
    return p;
}

// The width comes from the first row, so all rows must be equally long or the y * w + x offsets
// drift. Besides returning the skeleton, a call checks that the output holds just 0 and 255 and,
// by building the plane afresh from the rows, that the input buffer was left alone.
std::vector<std::string> Thin(const std::vector<std::string>& rows)
{
    const int32_t w = int32_t(rows[0].size()), h = int32_t(rows.size());
    const std::vector<uint8_t> src = Plane(rows);
    uint8_t* out = nullptr;
    EXPECT_EQ(zrThinZhangSuen(src.data(), w, h, &out), 0);
    std::vector<std::string> got(size_t(h), std::string(size_t(w), '.'));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t v = out[y * w + x];
            EXPECT_TRUE(v == 0 || v == 255);
            if (v == 0) got[size_t(y)][size_t(x)] = '#';
        }
    EXPECT_EQ(Plane(rows), src) << "the source changed";
    // The output block belongs to the caller and is released once it has been turned into text.
    FreeMemory(out);
    return got;
}

TEST(Thinning, SmallBitmaps)
{
    struct Case {
        const char* name;
        std::vector<std::string> in, out;
    };
    // In the bar, the first pass strips the bottom row, column 10 and the corners, the second the
    // top row and columns 1 and 9, which leaves columns 2 to 8. The 2x2 block vanishes because all
    // four pixels qualify in the same pass. Ink on the last row can go because the outside counts
    // as background.
    const Case cases[] = {
        {"bar",
         {"............", "............", ".##########.", ".##########.", ".##########.", "............",
          "............"},
         {"............", "............", "............", "..#######...", "............", "............",
          "............"}},
        {"isolated pixel and line", {".....", ".#...", ".....", "#####"}, {".....", ".#...", ".....", "#####"}},
        {"2x2 block", {"....", ".##.", ".##.", "...."}, {"....", "....", "....", "...."}},
        {"ink on the last row", {"......", "......", "######", "######"}, {"......", "......", ".####.", "......"}},
        {"L",
         {"........", ".###....", ".###....", ".###....", ".######.", ".######.", ".######.", "........"},
         {"........", "........", "..#.....", "..#.....", "..#.....", "..###...", "........", "........"}},
        {"ring",
         {".......", ".#####.", ".#####.", ".##.##.", ".#####.", ".#####.", "......."},
         {".......", ".......", "..###..", "..#.#..", "..###..", ".......", "......."}},
        {"gray is background", {"+++", "+#+", "+++"}, {"...", ".#.", "..."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Thin(c.in), c.out);
    }
}

TEST(Thinning, Refusals)
{
    // Four pixels match the 2 x 2 size, so each call below is wrong in one argument only.
    const std::vector<uint8_t> src(4, 0);
    uint8_t* out = nullptr;
    EXPECT_EQ(zrThinZhangSuen(src.data(), 2, 2, nullptr), ZR_ERR_PARAM);
    EXPECT_EQ(zrThinZhangSuen(nullptr, 2, 2, &out), ZR_ERR_PARAM);
    EXPECT_EQ(zrThinZhangSuen(src.data(), 0, 2, &out), ZR_ERR_PARAM);
    // A refusal leaves the output pointer as it was, so there is nothing to free.
    EXPECT_EQ(out, nullptr);
}

}  // namespace
