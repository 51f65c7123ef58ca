// The kit's own contour extractor, its record pool and list removal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagelib/utilkit/kit_contours.h"
#include "kit_buffers.h"

namespace {

// The rows are joined without a frame, so they must have equal length and the caller passes the
// width itself.
Bytes Image(const std::vector<std::string>& rows)
{
    Bytes m;
    for (const std::string& r : rows)
        for (char ch : r) m.push_back(ch == '#' ? 1 : 0);
    return m;
}

// Owns one extractor context for a test. The destructor frees it even when a failed ASSERT leaves
// the test early.
struct Context {
    ikContourContext c;
    Context() { EXPECT_EQ(ikInitContourContext(&c, 0, 0, 0), 0); }
    ~Context() { ikFreeContourContext(&c); }
};

TEST(KitContours, ShapesAndPolarity)
{
    Context ctx;
    const Bytes corner = Image({"###..", "###..", "###..", "....."});
    ASSERT_EQ(ikExtractContours(corner.data(), 5, 4, 1, &ctx.c), 0);
    ASSERT_EQ(ctx.c.outerCount, 1);
    EXPECT_EQ(ctx.c.innerCount, 0);
    // Points are stored as flat x, y pairs, so 16 numbers are 8 points, without a closing repeat.
    // The walk starts at (0,0): pixels on the image border count as foreground here.
    const std::vector<int32_t> walk(ctx.c.outerFirst->points, ctx.c.outerFirst->points + 16);
    EXPECT_EQ(walk, (std::vector<int32_t>{0, 0, 1, 0, 2, 0, 2, 1, 2, 2, 1, 2, 0, 2, 0, 1}));

    const Bytes holed = Image({"#####", "#####", "##.##", "#####", "#####"});
    // A new extraction replaces the previous result, so the outer count is 1 again and not 2.
    ASSERT_EQ(ikExtractContours(holed.data(), 5, 5, 1, &ctx.c), 0);
    ASSERT_EQ(ctx.c.outerCount, 1);
    ASSERT_EQ(ctx.c.innerCount, 1);
    EXPECT_EQ(ctx.c.outerFirst->count, 16);
    EXPECT_EQ(ctx.c.innerFirst->count, 4);
    EXPECT_EQ(ctx.c.innerFirst->kind, 5);

    const uint8_t* paddedBefore = ctx.c.padded;
    const Bytes pixel = Image({"...", ".#.", "..."});
    ASSERT_EQ(ikExtractContours(pixel.data(), 3, 3, 1, &ctx.c), 0);
    EXPECT_EQ(ctx.c.padded, paddedBefore);  // a smaller image reuses the flag image
    ASSERT_EQ(ctx.c.outerCount, 1);
    EXPECT_EQ(ctx.c.outerFirst->count, 1);
    EXPECT_EQ(ctx.c.innerCount, 0);

    const Bytes zeros(4, 0);
    ASSERT_EQ(ikExtractContours(zeros.data(), 2, 2, 0, &ctx.c), 0);  // value 0: zero pixels
    ASSERT_EQ(ctx.c.outerCount, 1);
    EXPECT_EQ(ctx.c.outerFirst->count, 4);
    ASSERT_EQ(ikExtractContours(zeros.data(), 2, 2, 1, &ctx.c), 0);
    EXPECT_EQ(ctx.c.outerCount + ctx.c.innerCount + ctx.c.total, 0);
}

TEST(KitContours, CheckerboardStaysInsideItsPointBuffer)
{
    const int side = 82;
    Bytes board(side * side);
    for (int i = 0; i < side * side; ++i) board[i] = (i / side + i % side) & 1;
    Context ctx;
    ASSERT_EQ(ikExtractContours(board.data(), side, side, 1, &ctx.c), 0);
    EXPECT_LE(ctx.c.total, ctx.c.capacity);
    // The boxes are filled in by this call, so it has to come before the width is read. Diagonal
    // contact joins the squares into one component across the full 82 columns.
    ikContourBoxes(&ctx.c);
    EXPECT_EQ(ctx.c.outerFirst->width, side);
}

TEST(KitContours, ChainCodesAndRemoval)
{
    // Codes number the neighbours clockwise from the upper left at 0, so down-right is 4 and left
    // is 7. No step at all gives 8.
    EXPECT_EQ(ikChainCode(1, 1), 4);
    EXPECT_EQ(ikChainCode(-1, 0), 7);
    EXPECT_EQ(ikChainCode(0, 0), 8);

    Context ctx;
    const Bytes holed = Image({"#####", "#.###", "#####", "###.#", "#####"});
    ASSERT_EQ(ikExtractContours(holed.data(), 5, 5, 1, &ctx.c), 0);
    ASSERT_EQ(ctx.c.innerCount, 2);
    // The successor is fetched before the removal, since the removed record must not be read
    // afterwards. Removing the last one has to clear both ends of the list.
    ikContour* second = ctx.c.innerFirst->next;
    ikRemoveContour(ctx.c.innerFirst, &ctx.c);
    EXPECT_EQ(ctx.c.innerFirst, second);
    ikRemoveContour(second, &ctx.c);
    EXPECT_EQ(ctx.c.innerFirst, nullptr);
    EXPECT_EQ(ctx.c.innerLast, nullptr);
    EXPECT_EQ(ctx.c.innerCount, 0);
    EXPECT_EQ(ctx.c.outerCount, 1);
}

TEST(KitPool, BlocksFreeOnlyWhenEmpty)
{
    ikPool pool;
    ikPoolInit(&pool, 200);
    void* a = ikPoolAlloc(&pool, 50);
    void* b = ikPoolAlloc(&pool, 50);  // 100 used, 100 left
    void* c = ikPoolAlloc(&pool, 100);  // would fill the block to its last byte: a new one
    ASSERT_TRUE(a && b && c);
    EXPECT_NE(pool.first, pool.last);
    // Releasing one of two allocations leaves used at 100. The space comes back when the block's
    // last allocation goes, and a further release must not take the allocation count below 0.
    ikPoolRelease(&pool, a);
    EXPECT_EQ(pool.first->used, 100);
    ikPoolRelease(&pool, b);
    EXPECT_EQ(pool.first->used, 0);
    ikPoolRelease(&pool, b);  // already empty: nothing changes
    EXPECT_EQ(pool.first->allocations, 0);
    ikPoolFree(&pool);
}

}  // namespace
