// Range dilation: interior kernel windows, the fixed border windows, marks that accumulate,
// and planes too small for the border rules.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/toolkit/range_dilation.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

constexpr ZROwnerTag kDilationTag = 0xD11A;

struct Output {
    uint8_t* p = nullptr;
    ~Output() { FreeOwnerBlocks(0, 0, kDilationTag); }
};

std::vector<int32_t> Marked(const uint8_t* out, int32_t w, int32_t h, uint8_t mark)
{
    std::vector<int32_t> at;
    for (int32_t i = 0; i < w * h; ++i)
        if (out[i] == mark) at.push_back(i);
    return at;
}

std::vector<int32_t> Block(int32_t w, int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    std::vector<int32_t> at;
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) at.push_back(y * w + x);
    return at;
}

TEST(RangeDilation, OnePixelInRange)
{
    const int32_t w = 10, h = 10;
    const int32_t ones[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::vector<uint8_t> src(w * h, 200);
    src[5 * w + 5] = 50;
    Output out;
    ASSERT_EQ(zrDilateInRange(0, src.data(), &out.p, w, h, 40, 60, 7, ones, 3, kDilationTag), 0);
    EXPECT_EQ(Marked(out.p, w, h, 7), Block(w, 4, 6, 4, 6));

    // at the corner the pixel marks its three neighbours, not itself
    std::vector<uint8_t> corner(w * h, 200);
    corner[0] = 50;
    Output c;
    ASSERT_EQ(zrDilateInRange(0, corner.data(), &c.p, w, h, 40, 60, 7, ones, 3, kDilationTag), 0);
    EXPECT_EQ(Marked(c.p, w, h, 7), (std::vector<int32_t>{1, w, w + 1}));

    // the same plane's out-of-range dilation marks 255 everywhere but under the pixel's reach
    Output o;
    ASSERT_EQ(zrDilateOutOfRange(0, corner.data(), &o.p, w, h, 40, 60, ones, 3, kDilationTag), 0);
    EXPECT_EQ(Marked(o.p, w, h, 255).size(), size_t(w * h));
}

TEST(RangeDilation, KernelShapeBordersAndAccumulation)
{
    const int32_t w = 12, h = 12;
    std::vector<uint8_t> src(w * h, 0);
    src[6 * w + 6] = 100;
    const int32_t cross[9] = {0, 1, 0, 1, 1, 1, 0, 1, 0};
    std::vector<uint8_t> pre(w * h, 9);
    uint8_t* out = pre.data();
    ASSERT_EQ(zrDilateInRange(0, src.data(), &out, w, h, 100, 100, 1, cross, 3, kDilationTag), 0);
    EXPECT_EQ(Marked(out, w, h, 1), (std::vector<int32_t>{5 * w + 6, 6 * w + 5, 6 * w + 6, 6 * w + 7, 7 * w + 6}));
    EXPECT_EQ(Marked(out, w, h, 9).size(), size_t(w * h - 5));

    // a kernel of zeros marks no interior pixel; the border rules still do
    const int32_t zeros[9] = {};
    std::vector<uint8_t> all(w * h, 100);
    Output z;
    ASSERT_EQ(zrDilateInRange(0, all.data(), &z.p, w, h, 0, 255, 1, zeros, 3, kDilationTag), 0);
    EXPECT_EQ(Marked(z.p, w, h, 1).size(), size_t(2 * w + 2 * (h - 2)));

    // n = 5: row 1 and column 1 lie in neither rule
    const std::vector<int32_t> five(25, 1);
    Output f;
    ASSERT_EQ(zrDilateInRange(0, all.data(), &f.p, w, h, 0, 255, 1, five.data(), 5, kDilationTag), 0);
    for (int32_t i = 0; i < w; ++i) {
        EXPECT_EQ(f.p[1 * w + i] == 1, i == 0 || i == w - 1) << i;
        EXPECT_EQ(f.p[i * w + 1] == 1, i == 0 || i == h - 1) << i;
    }
}

TEST(RangeDilation, SmallPlanesAndRefusals)
{
    const int32_t ones[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    // one row and one column: the border windows would leave the plane, only the kernel runs
    for (auto [w, h] : {std::pair{1, 1}, std::pair{5, 1}, std::pair{1, 5}}) {
        std::vector<uint8_t> src(size_t(w * h), 10);
        Output out;
        ASSERT_EQ(zrDilateInRange(0, src.data(), &out.p, w, h, 0, 255, 1, ones, 1, kDilationTag), 0);
        EXPECT_EQ(Marked(out.p, w, h, 1).size(), size_t(w * h));
        Output wide;
        ASSERT_EQ(zrDilateOutOfRange(0, src.data(), &wide.p, w, h, 0, 5, ones, 3, kDilationTag), 0);
        EXPECT_TRUE(Marked(wide.p, w, h, 255).empty());
    }
    uint8_t* out = nullptr;
    std::vector<uint8_t> src(9, 0);
    EXPECT_EQ(zrDilateInRange(0, src.data(), nullptr, 3, 3, 0, 1, 1, ones, 3, kDilationTag), ZR_ERR_PARAM);
    EXPECT_EQ(zrDilateInRange(0, nullptr, &out, 3, 3, 0, 1, 1, ones, 3, kDilationTag), ZR_ERR_PARAM);
    EXPECT_EQ(zrDilateOutOfRange(0, src.data(), &out, 0, 3, 0, 1, ones, 3, kDilationTag), ZR_ERR_PARAM);
    EXPECT_EQ(zrDilateOutOfRange(0, src.data(), &out, 3, 3, 0, 1, nullptr, 3, kDilationTag), ZR_ERR_PARAM);
    EXPECT_EQ(out, nullptr);
}

}  // namespace
