// Short-line groups and dense runs: which segments face each other, the group angle,
// the limit of 150 lines, and the dense-run scan of a profile.
#include <gtest/gtest.h>

#include <vector>

#include "form_line_fixture.h"
#include "imagelib/toolkit/form_line_dense_runs.h"
#include "imagelib/toolkit/form_line_short_line_groups.h"

namespace {

TEST(FormLineShortLineGroups, SegmentsFaceWhenStaggeredAndMostlyOverlapping)
{
    struct Case {
        ZRPoint c, d;
        int32_t paired;
    };
    const ZRPoint a{0, 12}, b{99, 10};
    // The first segment covers columns 0..99. A shift of 20 leaves 80 columns in common and pairs;
    // a shift of 30 leaves 70 and does not. The third segment lies wholly inside the first but is
    // only 50 long, and does not pair either.
    for (const Case& k : {Case{{20, 32}, {119, 30}, 1}, Case{{30, 32}, {129, 30}, 0}, Case{{25, 32}, {74, 30}, 0}})
        EXPECT_EQ(flrLinesPaired(a, b, k.c, k.d, 1, 1, nullptr), k.paired) << k.c.x;
    // Equal level dashes one above the other are not staggered and never pair.
    EXPECT_EQ(flrLinesPaired({0, 10}, {99, 10}, {0, 30}, {99, 30}, 1, 1, nullptr), 0);
    // A stagger of 5 px is already enough for level dashes.
    EXPECT_EQ(flrLinesPaired({0, 10}, {99, 10}, {5, 30}, {104, 30}, 1, 1, nullptr), 1);
    int32_t rc = 0;
    // A direction of 3 also returns 0, the same as an unpaired result, so only the code written
    // through the last pointer tells the two apart. The calls above show that this pointer may be
    // null.
    EXPECT_EQ(flrLinesPaired(a, b, {20, 32}, {119, 30}, 3, 1, &rc), 0);
    EXPECT_EQ(rc, -11);
}

// Adds the two chains that grouping fills to the plane's own line list. Groups and tables are set
// up by different init calls, and flrGroupShortLines must run before flrBuildGroupTables, which
// reads its groups.
struct Lines : FormLinePlane {
    FLRChain groups, tables;
    Lines() : FormLinePlane(600, 600)
    {
        flrInitChain(&groups, kTag, ZR_STORAGE_TRACKED);
        flrInitChain2(&tables, kTag, ZR_STORAGE_TRACKED);
    }
    void Add(int32_t angle, int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        int32_t rc = 0;
        FLRLine* l = flrLineListAppend(1, &list, 2, 0, &rc);
        *l = {angle, 10, left, top, left, right, top, bottom, nullptr};
    }
};

TEST(FormLineShortLineGroups, StaggeredLinesGroupAndTheTableTakesTheMedianAngleAcross)
{
    Lines l;
    // The angles are out of order on purpose: the table has to pick a median and not simply take
    // the first or last line. Sorted they are 100, 200, 300, 400; of the two middle values the
    // upper one is taken, and 90000 is added for the direction across, giving 90300.
    const int32_t angles[4] = {400, 100, 300, 200};
    // Each line is 100 px long and starts 10 px right of the one above, so neighbours share 90
    // columns and are staggered enough to pair.
    for (int k = 0; k < 4; ++k) l.Add(angles[k], 100 + 10 * k, 100 + 20 * k, 199 + 10 * k, 102 + 20 * k);
    ASSERT_EQ(flrGroupShortLines(&l.list, &l.groups), 0);
    auto* g = static_cast<FLRLineGroup*>(l.groups.head);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->count, 4);
    EXPECT_EQ(g->pNextGroup, nullptr);
    ASSERT_EQ(flrBuildGroupTables(&l.image, &l.groups, &l.tables), 0);
    auto* t = static_cast<FLRGroupTable*>(l.tables.head);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->iAngle, 90300);
    EXPECT_EQ(t->iNumOfLines, 4);
    EXPECT_EQ(t->iTop, 0);  // 16 mm above the first line, clipped
    EXPECT_GE(t->iBottom, 162 + 180);

    Lines many;
    // Lines alternate between two starts 10 px apart, so neighbours are staggered. One line above
    // the limit of 150 the call still succeeds but forms no group at all.
    for (int k = 0; k < 151; ++k) many.Add(0, 100 + (k % 2) * 10, 2 * k, 199 + (k % 2) * 10, 2 * k);
    ASSERT_EQ(flrGroupShortLines(&many.list, &many.groups), 0);
    EXPECT_EQ(many.groups.head, nullptr);
}

TEST(FormLineShortLineGroups, DenseRunsNeedTwentyThinRunsWithoutABreak)
{
    struct Case {
        int runs;
        bool breakAfterTen;
        bool span;
    };
    for (const Case& c : {Case{20, false, true}, Case{19, false, false}, Case{20, true, false}, Case{0, false, false}}) {
        std::vector<int32_t> profile(200, 0);
        int32_t at = 0;
        for (int k = 0; k < c.runs; ++k) {
            if (c.breakAfterTen && k == 10) {
                // A run 18 wide is one more than the limit of 17 passed below. It splits the
                // twenty thin runs into ten and ten, and neither half reaches the required 20.
                for (int i = 0; i < 18; ++i) profile[at + i] = 10;
                at += 21;
            }
            for (int i = 0; i < 3; ++i) profile[at + i] = 10;
            // Runs of 3 repeat every 6 entries, so the twentieth starts at 114 and ends at 116,
            // the last position of the expected span.
            at += 6;
        }
        ZRBuf buf{profile.data(), 800, 200, 0, 0};
        FormLinePlane p(1, 1);
        FLRSpanList spans;
        flrSpanListInit(&spans, FormLinePlane::kTag, ZR_STORAGE_TRACKED);
        ASSERT_EQ(flrScanDenseRuns(&buf, 1, 17, 17, 20, &spans), 0);
        ASSERT_EQ(spans.count, c.span ? 1 : 0) << c.runs << c.breakAfterTen;
        if (c.span) {
            EXPECT_EQ(spans.first->iFirst, 0);
            EXPECT_EQ(spans.first->iLast, 116);
        }
    }
}

}  // namespace
