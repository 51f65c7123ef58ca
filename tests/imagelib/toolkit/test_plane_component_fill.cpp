// Component fill of a bare plane: 8-connectivity, the box at the plane's edges, one-row
// planes, the caller's and the scratch lists, and refusals.
#include <gtest/gtest.h>

#include <vector>

#include "counting_allocator.h"
#include "imagelib/toolkit/plane_component_fill.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

constexpr ZROwnerTag kPlaneFillTag = 0xF111;

// Holds the two lists of the fill with their capacities. They start null and zero, so the fill has
// to allocate them itself.
struct Lists {
    void* a = nullptr;
    void* b = nullptr;
    int32_t ca = 0, cb = 0;
    ~Lists() { FreeOwnerBlocks(1, 0, kPlaneFillTag); }
};

ZRComponent FillAt(std::vector<uint8_t>& plane, int32_t w, int32_t h, int32_t x, int32_t y, uint8_t fill,
                   int32_t mode, ZRResult* r, Lists* lists = nullptr)
{
    Lists own;
    Lists* l = lists ? lists : &own;
    ZRComponent c{};
    *r = zrFillPlaneValueComponent(1, plane.data(), w, h, x, y, fill, &c, &l->a, &l->ca, &l->b, &l->cb, mode,
                                   kPlaneFillTag);
    return c;
}

TEST(PlaneComponentFill, DiagonalChainIsOneComponent)
{
    // The five pixels touch at corners alone; a fill that followed just horizontal and vertical
    // neighbours would stop after the first.
    std::vector<uint8_t> plane(6 * 6, 0);
    for (int32_t i = 0; i < 5; ++i) plane[i * 6 + i] = 1;
    // Modes 1 and 8 differ in who keeps the lists, so the component must come out the same.
    for (int32_t mode : {1, 8}) {
        // The fill overwrites the plane, so each mode starts from a fresh copy.
        std::vector<uint8_t> p = plane;
        ZRResult r;
        const ZRComponent c = FillAt(p, 6, 6, 0, 0, 2, mode, &r);
        ASSERT_EQ(r, 0);
        // Box ends are inclusive: left 0 and right 4 make a width of 5.
        EXPECT_EQ(std::vector<int>({c.iLeft, c.iRight, c.iTop, c.iBottom, c.iPixelCount, c.iWidth, c.iHeight}),
                  std::vector<int>({0, 4, 0, 4, 5, 5, 5}));
        for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(p[i * 6 + i], 2);
        EXPECT_EQ(p[1], 0);
    }
}

TEST(PlaneComponentFill, EdgesAndOneRow)
{
    // a bar along the last column from the top, and one row of a one-row plane
    std::vector<uint8_t> plane = {0, 0, 5, 0, 0, 5, 0, 0, 5, 9, 9, 9};
    ZRResult r;
    // The bar touches the top and right edges, where some neighbours fall outside the plane. The
    // 9s below it differ from the start value and end the fill.
    ZRComponent c = FillAt(plane, 3, 4, 2, 0, 7, 8, &r);
    ASSERT_EQ(r, 0);
    EXPECT_EQ(std::vector<int>({c.iLeft, c.iRight, c.iTop, c.iBottom, c.iPixelCount}),
              std::vector<int>({2, 2, 0, 2, 3}));
    // One row has no neighbours above or below. The 4 separates the last 3 from the start, so that
    // 3 keeps its value and the count is 2.
    std::vector<uint8_t> row = {3, 3, 4, 3};
    c = FillAt(row, 4, 1, 0, 0, 1, 8, &r);
    ASSERT_EQ(r, 0);
    EXPECT_EQ(std::vector<int>({c.iLeft, c.iRight, c.iPixelCount, c.iHeight}), std::vector<int>({0, 1, 2, 1}));
    EXPECT_EQ(row, (std::vector<uint8_t>{1, 1, 4, 3}));
}

TEST(PlaneComponentFill, CallersListsGrowAndStayWithTheCaller)
{
    // a full plane needs more frontier than two rows' worth
    const int32_t w = 4, h = 40;
    std::vector<uint8_t> plane(size_t(w * h), 6);
    Lists lists;
    ZRResult r;
    // Starting in the middle of the tall plane makes the fill spread both up and down over 160
    // pixels. Mode 1 hands the lists back, so their pointers and capacities can be inspected.
    const ZRComponent c = FillAt(plane, w, h, 1, 20, 0, 1, &r, &lists);
    ASSERT_EQ(r, 0);
    EXPECT_EQ(c.iPixelCount, w * h);
    EXPECT_NE(lists.a, nullptr);
    EXPECT_NE(lists.b, nullptr);
    // At this width the bound is 64, measured against capacities that began at zero.
    EXPECT_GE(lists.ca, 16 * w);
    EXPECT_GE(lists.cb, 16 * w);
}

TEST(PlaneComponentFill, Refusals)
{
    std::vector<uint8_t> plane(9, 4);
    ZRResult r;
    // The fill value equals the value already there, which is reported as empty.
    FillAt(plane, 3, 3, 1, 1, 4, 1, &r);
    EXPECT_EQ(r, ZR_ERR_EMPTY);
    FillAt(plane, 3, 3, 1, 1, 5, 2, &r);
    EXPECT_EQ(r, ZR_ERR_PARAM);
    // Coordinates run from 0 to 2 here, so 3 is the first column outside; the next call tries the
    // row just above the plane.
    FillAt(plane, 3, 3, 3, 0, 5, 8, &r);
    EXPECT_EQ(r, ZR_ERR_PARAM);
    FillAt(plane, 3, 3, 0, -1, 5, 8, &r);
    EXPECT_EQ(r, ZR_ERR_PARAM);
    // Checked after the refusals, this shows that none of them wrote to the plane.
    EXPECT_EQ(plane, std::vector<uint8_t>(9, 4));
    {
        CountingAllocator alloc;
        // The very first allocation fails. Mode 8 needs memory for its scratch lists as well, so
        // it must report the shortage.
        CountingAllocator::FailAfter(0);
        FillAt(plane, 3, 3, 1, 1, 5, 8, &r);
        EXPECT_EQ(r, ZR_ERR_NOMEM);
    }
}

}  // namespace
