// Span lists: runs along pixels, overlaps, zero stretches, candidate spans with their
// gaps, the bitmap range helper and the projection copy.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "counting_allocator.h"
#include "imagelib/toolkit/form_line_spans.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

constexpr ZROwnerTag kSpanTag = 0x5BA4;
using Spans = std::vector<std::pair<int32_t, int32_t>>;

Spans Read(const ZRList& l)
{
    Spans out;
    for (const ZRListElement* e = l.head; e; e = e->next) out.emplace_back(e->iFirst, e->iLast);
    return out;
}

// Two input lists and one output list under a single tag, so the destructor releases the elements
// of all three at once.
struct Lists {
    ZRList a, b, out;
    Lists()
    {
        for (ZRList* l : {&a, &b, &out}) zrListInit(l, kSpanTag, ZR_STORAGE_TRACKED);
    }
    ~Lists() { FreeOwnerBlocks(1, 0, kSpanTag); }
};

TEST(FormLineSpans, ScanRunsEndsAKeptRunOnePastItAndWantsMoreAtTheEnd)
{
    // Zeros at 0..2, ones at 3..4, zeros at 5..9; the scan adds 100 to each index. Mode 2 collects
    // the zeros and mode 1 the ones.
    const uint8_t row[] = {0, 0, 0, 1, 1, 0, 0, 0, 0, 0};
    struct Case {
        int32_t mode, minimum;
        Spans want;
    };
    // The run 100..102 is followed by another pixel, so it is reported as ending at 103. The run
    // at the end of the row stops at 109. Its length is 5, yet a minimum of 5 drops it, because a
    // run cut off by the end must be longer than the minimum.
    for (const Case& c : {Case{2, 3, {{100, 103}, {105, 109}}}, Case{2, 5, {}},
                          Case{1, 2, {{103, 105}}}, Case{1, 3, {}}}) {
        Lists l;
        ASSERT_EQ(flrScanRuns(100, row, 10, 1, 1, c.mode, c.minimum, &l.out), 0);
        EXPECT_EQ(Read(l.out), c.want) << c.mode << " " << c.minimum;
    }
    // A column: every fourth byte, walking down a 4-wide plane.
    const uint8_t plane[] = {1, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0};
    Lists l;
    ASSERT_EQ(flrScanRuns(0, plane, 3, 4, 1, 1, 1, &l.out), 0);
    // With a step of 4 the scan sees 1, 1 and 7. The 7 belongs to the run too, and as the run
    // reaches the end it stops at 2.
    EXPECT_EQ(Read(l.out), (Spans{{0, 2}}));
    EXPECT_EQ(flrScanRuns(0, plane, 3, 4, 1, 3, 1, &l.out), -4);
}

TEST(FormLineSpans, IntersectionsAndZeroStretches)
{
    Lists l;
    // The appended element is the tail, so the second assignment completes the element the first
    // one started.
    for (auto [f, s] : Spans{{0, 10}, {20, 30}}) zrListAppend(1, &l.a, 2, 0, nullptr)->iFirst = f, l.a.tail->iLast = s;
    zrListAppend(1, &l.b, 2, 0, nullptr)->iFirst = 5, l.b.tail->iLast = 25;
    ASSERT_EQ(flrIntersectSpans(&l.a, &l.b, &l.out), 0);
    // The single span 5..25 bridges the gap between the two in the other list and is cut into one
    // piece for each.
    EXPECT_EQ(Read(l.out), (Spans{{5, 10}, {20, 25}}));

    struct Case {
        std::vector<int16_t> counts;
        Spans want;
    };
    // Positions start at 50. Only an exact 0 counts, so the leading -1 is skipped like the 3, and
    // a stretch still open at the end is closed on the last entry.
    for (const Case& c : {Case{{-1, 0, 0, 3, 0}, {{51, 52}, {54, 54}}}, Case{{0, 0, 0}, {{50, 52}}},
                          Case{{0, 0, 7}, {{50, 51}}}, Case{{}, {}}}) {
        ZRBuf buf;
        zrInitBuf(&buf, const_cast<int16_t*>(c.counts.data()), int32_t(c.counts.size() * 2),
                  int32_t(c.counts.size()), kSpanTag, 3);
        // The output list is reused without being emptied, first after the intersection and then
        // from case to case, so each call has to replace the old content.
        ASSERT_EQ(flrSpansFromZeroCounts(&l.out, 50, &buf), 0);
        EXPECT_EQ(Read(l.out), c.want);
    }
}

struct Candidates {
    FLRObject o;
    std::vector<uint8_t> bitmap;
    Candidates(std::vector<uint8_t> b, int32_t count) : bitmap(std::move(b))
    {
        flrObjectInit(&o, kSpanTag, ZR_STORAGE_TRACKED);
        // The buffer refers to the vector's own memory, so the bitmap must not be resized while
        // the object is in use.
        zrInitBuf(&o.zr_s_BitmapOfCandidateLinePixLocation_Ver, bitmap.data(), int32_t(bitmap.size()),
                  int32_t(bitmap.size()), kSpanTag, 3);
        o.iNumOfCandidateLines_ProjectToVerAxis = count;
    }
};

TEST(FormLineSpans, LineSpansAndTheGapsBetweenThemInsideTheBox)
{
    std::vector<uint8_t> bitmap(100, 0);
    for (int i = 10; i <= 15; ++i) bitmap[i] = 1;
    for (int i = 40; i <= 41; ++i) bitmap[i] = 1;
    Candidates c(bitmap, 2);
    Lists l;
    // The box reads left, right, top, bottom; direction 1 takes rows 0..99 as its limits. The gaps
    // are everything in that range outside the two lines, including the stretches before the first
    // and after the last.
    const int32_t box[4] = {0, 50, 0, 99};
    ASSERT_EQ(flrLineSpansAndGaps(&c.o, box, &l.a, &l.b, 1), 0);
    EXPECT_EQ(Read(l.a), (Spans{{10, 15}, {40, 41}}));
    EXPECT_EQ(Read(l.b), (Spans{{0, 9}, {16, 39}, {42, 99}}));

    // A count above the bitmap's runs stops at its end instead of starting over.
    c.o.iNumOfCandidateLines_ProjectToVerAxis = 5;
    ASSERT_EQ(flrLineSpansAndGaps(&c.o, box, &l.a, &l.b, 1), 0);
    EXPECT_EQ(Read(l.a), (Spans{{10, 15}, {40, 41}}));

    // Rows 0..5 end before the first line at 10, so no span lies inside the box and the call
    // reports -11.
    const int32_t below[4] = {0, 50, 0, 5};
    EXPECT_EQ(flrLineSpansAndGaps(&c.o, below, &l.a, &l.b, 1), -11);
    c.o.iNumOfCandidateLines_ProjectToVerAxis = 0;
    EXPECT_EQ(flrLineSpansAndGaps(&c.o, box, &l.a, &l.b, 1), -5);
    // Direction 2 has its own candidates, none of which were set. That counts as success there,
    // and both lists still filled from the earlier call come back empty.
    EXPECT_EQ(flrLineSpansAndGaps(&c.o, box, &l.a, &l.b, 2), 0);
    EXPECT_TRUE(Read(l.a).empty() && Read(l.b).empty());
    EXPECT_EQ(flrLineSpansAndGaps(&c.o, box, &l.a, &l.b, 3), -4);
}

TEST(FormLineSpans, BitmapRangeStaysInsideCountAndBlock)
{
    std::vector<uint8_t> bytes(60, 0);
    ZRBuf bitmap;
    // The block has 60 bytes but only 50 entries in use. Position 50 is therefore refused although
    // it would fit the memory, and byte 40 shows that nothing is written before the range is
    // checked.
    zrInitBuf(&bitmap, bytes.data(), 60, 50, kSpanTag, 3);
    EXPECT_EQ(flrSetBitmapRange(&bitmap, 40, 50, 1), -11);
    EXPECT_EQ(bytes[40], 0);
    EXPECT_EQ(flrSetBitmapRange(&bitmap, 40, 49, 1), 0);
    EXPECT_EQ(bytes[49], 1);
    EXPECT_EQ(bytes[50], 0);
    bitmap.iDataNumber = 0;  // an empty count does not limit the range, the block does
    EXPECT_EQ(flrSetBitmapRange(&bitmap, 55, 59, 2), 0);
    EXPECT_EQ(flrSetBitmapRange(&bitmap, 55, 60, 2), -11);
    EXPECT_EQ(flrSetBitmapRange(&bitmap, 5, 4, 2), -11);
    EXPECT_EQ(flrSetBitmapRange(nullptr, 0, 0, 2), -4);
}

TEST(FormLineSpans, CopyProjectionGrowsByTheCopysOwnKind)
{
    CountingAllocator counter;
    FLRObject o;
    flrObjectInit(&o, kSpanTag, ZR_STORAGE_PLAIN);
    std::vector<int32_t> projection = {1, 2, 3, 4};
    // Three entries are counted but the block holds 16 bytes, and all four values arrive in the
    // copy: the block size decides what is copied, while the count is carried over as 3.
    zrInitBuf(&o.zr_s_ProjectToVerAxis, projection.data(), 16, 3, kSpanTag, 3);
    // Here direction 2 selects the vertical-axis projection, whereas flrLineSpansAndGaps reads the
    // vertical-axis bitmap under direction 1.
    ASSERT_EQ(flrCopyProjection(&o, 2), 0);
    const auto* copy = static_cast<const int32_t*>(o.zr_s_CandidateProjectToVerAxis.cpBuf);
    EXPECT_EQ(std::vector<int32_t>(copy, copy + 4), projection);
    EXPECT_EQ(o.zr_s_CandidateProjectToVerAxis.iDataNumber, 3);
    EXPECT_EQ(flrCopyProjection(&o, 0), -4);
    // The object uses plain storage, so its copy is released with FreeMemory and not by owner tag.
    // The source belongs to the vector and must not be freed here.
    FreeMemory(o.zr_s_CandidateProjectToVerAxis.cpBuf);
    EXPECT_EQ(CountingAllocator::Live(), 0);
}

}  // namespace
