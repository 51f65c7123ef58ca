// Segment nodes: chunk chaining and reuse, the class guard, and the edge, straightness
// and even-thickness tests.
#include <gtest/gtest.h>

#include <vector>

#include "counting_allocator.h"
#include "imagelib/toolkit/form_line_band_runs.h"
#include "imagelib/toolkit/form_line_segments.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

constexpr ZROwnerTag kSegmentTag = 0x5E6D;

// A store of n positions, runs first..first + thickness - 1 everywhere, class 4.
struct Store {
    FLRSegmentStore s;
    ZRImage image{};
    FLRParam param;
    explicit Store(int32_t n, int32_t thickness = 3)
    {
        flrInitSegmentStore(&s, kSegmentTag, ZR_STORAGE_TRACKED);
        flrParamInit(&param, 300);
        image.usXResolution = 300;
        // Twelve bytes per position make room for three int32_t values each. The run starts fill
        // the first n of them, and flrRunLast gives the place of the run ends.
        s.piRunFirst = static_cast<int32_t*>(ZR_ALLOC(1, nullptr, uint32_t(n) * 12, kZrZeroFill, kSegmentTag));
        s.pbyPositionClass = static_cast<uint8_t*>(ZR_ALLOC(1, nullptr, uint32_t(n), kZrZeroFill, kSegmentTag));
        s.iPositionCapacity = s.iNumOfPositions = n;
        for (int32_t i = 0; i < n; ++i) Run(i, 10, thickness);
    }
    // The run arrays and whatever the segment store took under the tag go in one call, so tests
    // need no teardown of their own.
    ~Store() { FreeOwnerBlocks(1, 0, kSegmentTag); }
    void Run(int32_t i, int32_t first, int32_t thickness)
    {
        s.piRunFirst[i] = first;
        // Run ends are inclusive: a run from 10 with thickness 3 ends at 12.
        flrRunLast(&s)[i] = first + thickness - 1;
        s.pbyPositionClass[i] = 0x04;
    }
    std::vector<FLRSegmentNode*> Take(int n)
    {
        std::vector<FLRSegmentNode*> nodes;
        for (int i = 0; i < n; ++i) {
            // Class 0x10 lets i run past the store's positions, since such a segment reads no
            // runs. That is how 150 nodes fit a store of ten positions.
            EXPECT_EQ(flrAddSegmentNode(&image, &s, &param, i, i, 0x10, 1), 0);
            // The node just added is the last used one of the current chunk, so the vector keeps
            // the order of adding across chunk borders.
            nodes.push_back(&s.pCurrentChunk->nodes[s.pCurrentChunk->iUsed - 1]);
        }
        return nodes;
    }
};

TEST(FormLineSegments, HundredAndFirstNodeChainsAcrossChunksAndResetReusesThem)
{
    // Declared before the store, so it counts the store's allocations and is destroyed only after
    // the store has released them.
    CountingAllocator counter;
    Store st(10);
    const std::vector<FLRSegmentNode*> nodes = st.Take(150);
    // Index 100 is the first node of the second chunk; the links along the line must cross that
    // border in both directions.
    EXPECT_EQ(nodes[100]->pPrevAlong, nodes[99]);
    EXPECT_EQ(nodes[99]->pNextAlong, nodes[100]);
    EXPECT_EQ(nodes[100]->iStart, 100);
    flrResetSegmentStore(&st.s);
    // Node 120 sits in the second chunk, so the reset has to go through the whole chain and not
    // just the first chunk.
    EXPECT_EQ(nodes[120]->iInUse, 0);
    const long allocations = CountingAllocator::Allocations();
    // The same 150 addresses in the same order, with an unchanged allocation count, prove that
    // both chunks were used again.
    EXPECT_EQ(st.Take(150), nodes);
    EXPECT_EQ(CountingAllocator::Allocations(), allocations);
}

TEST(FormLineSegments, ClassGuardAndSegmentsOutsideThePositions)
{
    Store st(10);
    for (uint8_t c : {0, 1, 2, 3}) EXPECT_EQ(flrAddSegmentNode(&st.image, &st.s, &st.param, 0, 5, c, 1), -4);
    // Class 0x04 does read runs, so a segment ending at 12 is refused when the last position is 9.
    // The refusals so far must not use up a node, which the next check confirms.
    EXPECT_EQ(flrAddSegmentNode(&st.image, &st.s, &st.param, 5, 12, 0x04, 1), -4);
    EXPECT_EQ(st.s.sFirstChunk.iUsed, 0);
    ASSERT_EQ(flrAddSegmentNode(&st.image, &st.s, &st.param, 0, 6, 0x04, 1), 0);
    const FLRSegmentNode& n = st.s.sFirstChunk.nodes[0];
    // Too short to be measured, the segment keeps the unmeasured marker for both edges and
    // straightness scores of 0, while its mean thickness is still filled in.
    EXPECT_EQ(n.iAngleFirst, kFlrAngleUnmeasured);
    EXPECT_EQ(n.iAngleLast, kFlrAngleUnmeasured);
    EXPECT_EQ(n.iStraightFirst + n.iStraightLast, 0);
    EXPECT_EQ(n.wFlags & 0x0001, 0);  // 7 positions are under 2 mm
    EXPECT_EQ(n.wFlags & 0x0002, 0x0002);
    EXPECT_EQ(n.iThickMean, 3);
}

TEST(FormLineSegments, StraightEdgesNeedTwoMillimetresAndHighScores)
{
    Store st(200);
    const int32_t* f = st.s.piRunFirst;
    const int32_t* l = flrRunLast(&st.s);
    // Two millimetres at 300 dpi are 23.6 px, cut to 23: a perfectly level run of 22 positions
    // fails and one of 23 passes.
    EXPECT_EQ(flrStraightEdgesTest(300, f, l, 22), 0);
    EXPECT_EQ(flrStraightEdgesTest(300, f, l, 23), 1);
    EXPECT_EQ(flrStraightEdgesTest(300, f, l, 100), 1);
    // Every third run jumps from row 10 to row 30 with its thickness unchanged, so only the
    // position of the edges can fail the test.
    for (int32_t i = 0; i < 200; i += 3) st.Run(i, 30, 3);  // a spiky edge
    EXPECT_EQ(flrStraightEdgesTest(300, f, l, 23), 0);
    EXPECT_EQ(flrStraightEdgesTest(300, f, l, 100), 0);
}

TEST(FormLineSegments, EdgeAnglesFollowASlopedLine)
{
    Store st(100);
    for (int32_t i = 0; i < 100; ++i) st.Run(i, 10 + i / 10, 3);  // rises one row per ten columns
    ASSERT_EQ(flrAddSegmentNode(&st.image, &st.s, &st.param, 0, 99, 0x04, 1), 0);
    const FLRSegmentNode& n = st.s.sFirstChunk.nodes[0];
    // Angles are in thousandths of a degree, and atan(0.1) is 5.711 degrees. The slope is drawn as
    // steps of ten columns, hence the wide tolerance, and the sign is left open.
    EXPECT_NEAR(std::abs(n.iAngleFirst), 5711, 700);  // atan(0.1)
    // Thickness is constant, so both edges have the same shape and must give the same angle.
    EXPECT_EQ(n.iAngleFirst, n.iAngleLast);
    EXPECT_GT(n.iStraightFirst, 79);
}

TEST(FormLineSegments, EvenThicknessCountsAroundThePeak)
{
    std::vector<int32_t> first(100, 0), last(100, 2);
    // Ninety positions are 3 px thick and the last ten are 9 px; a tenth away from the peak is
    // still even.
    for (int i = 90; i < 100; ++i) last[size_t(i)] = 8;
    for (int32_t angle : {0, 30000}) EXPECT_EQ(flrEvenThicknessTest(300, angle, first.data(), last.data(), 100), 1);
    // Twenty-five positions become 21 px thick. Two of them, 92 and 96, were already off the peak,
    // so 67 of 100 remain at 3 px.
    for (int i = 0; i < 100; i += 4) last[size_t(i)] = 20;  // a quarter far from the peak
    EXPECT_EQ(flrEvenThicknessTest(300, 0, first.data(), last.data(), 100), 0);
    EXPECT_EQ(flrEvenThicknessTest(300, 0, first.data(), last.data(), 0), 0);
}

}  // namespace
