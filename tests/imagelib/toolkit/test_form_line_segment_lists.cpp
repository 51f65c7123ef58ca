// Segment class lists and their sort, the scattered-removal check, the comparators,
// the box repaint, the span label decision and the box mapped back to the page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "imagelib/toolkit/form_line_segment_lists.h"
#include "imagelib/toolkit/form_line_segments.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// Blocks taken under this tag are released together by FreeOwnerBlocks at the end of a test, so no
// list or chunk has to be freed on its own.
constexpr ZROwnerTag kSegListTag = 0x5E61;

std::vector<FLRSegmentNode*> Walk(FLRSegmentNode* head)
{
    std::vector<FLRSegmentNode*> out;
    for (; head; head = head->pNextInList) out.push_back(head);
    return out;
}

TEST(FormLineSegmentLists, SortPutsLaterEqualsFirstExceptForTheFirstTwo)
{
    // order holds indices into lengths, longest first. For 5, 3, 8, 1, 8, 2 the two eights are
    // nodes 2 and 4, and the later one leads. With three equal lengths the first two keep their
    // order and node 2 goes in front of them, which gives 2, 0, 1.
    struct Case {
        std::vector<int32_t> lengths;
        std::vector<int> order;
    };
    for (const Case& c : {Case{{5, 3, 8, 1, 8, 2}, {4, 2, 0, 1, 5, 3}}, Case{{3, 3, 3}, {2, 0, 1}},
                          Case{{1, 4}, {1, 0}}, Case{{7}, {0}}}) {
        std::vector<FLRSegmentNode> nodes(c.lengths.size());
        for (size_t i = 0; i < nodes.size(); ++i) {
            nodes[i] = {};
            nodes[i].iLength = c.lengths[i];
            nodes[i].pNextInList = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
        }
        FLRSegmentNode* head = &nodes[0];
        // The cursor starts as null so that the check below proves the sort itself moved it to the
        // new head.
        FLRSegmentNode* cursor = nullptr;
        ASSERT_EQ(flrSortLineList(&head, &cursor), 0);
        std::vector<FLRSegmentNode*> want;
        for (int k : c.order) want.push_back(&nodes[size_t(k)]);
        EXPECT_EQ(Walk(head), want);
        EXPECT_EQ(cursor, head);
    }
    FLRSegmentNode* empty = nullptr;
    EXPECT_EQ(flrSortLineList(&empty, &empty), -5);
}

TEST(FormLineSegmentLists, ClassListsAndTheScatteredRemovalCheck)
{
    FLRSegmentStore store;
    flrInitSegmentStore(&store, kSegListTag, ZR_STORAGE_TRACKED);
    EXPECT_EQ(flrBuildClassLists(&store), -5);
    ZRImage image{};
    FLRParam param;
    flrParamInit(&param, 300);
    // Classes without the fitted line classes, so no runs are read.
    const struct {
        // first and last are inclusive positions. The segments may overlap, as 40..99 does with
        // three of the others; the class alone picks the list.
        int32_t first, last;
        uint8_t byClass;
    } segments[] = {{0, 9, 0x10}, {10, 90, 0x11}, {91, 95, 0x40}, {96, 99, 0x80}, {40, 99, 0x12}};
    for (const auto& s : segments)
        ASSERT_EQ(flrAddSegmentNode(&image, &store, &param, s.first, s.last, s.byClass, 1), 0);
    FLRSegmentNode* n = store.sFirstChunk.nodes;
    ASSERT_EQ(flrBuildClassLists(&store), 0);
    // Classes 0x10, 0x11 and 0x12 all land on the line list, so the low bits do not keep a segment
    // off it, and the list follows the order of adding. 0x40 goes to the thick list and 0x80 to
    // the over-thick one.
    EXPECT_EQ(Walk(store.pLineHead), (std::vector<FLRSegmentNode*>{&n[0], &n[1], &n[4]}));
    EXPECT_EQ(Walk(store.pThickHead), std::vector<FLRSegmentNode*>{&n[2]});
    EXPECT_EQ(Walk(store.pOverThickHead), std::vector<FLRSegmentNode*>{&n[3]});
    EXPECT_EQ(store.pCursor, store.pLineHead);

    store.wPass = 1;
    store.iFirstPos = 0;
    store.iLastPos = 99;
    // Segment 1 spans 10..90, which is 81 of the 100 positions, and its 0x0080 mark survives the
    // check.
    n[1].wFlags = 0x0080;
    ASSERT_EQ(flrDropScatteredRemoval(&store), 0);
    EXPECT_EQ(n[1].wFlags, 0x0080);
    n[1].wFlags = 0;
    // Segment 4 spans 40..99, only 60 of the 100 positions, so the 0x0080 mark is taken back. The
    // 0x0100 bit beside it must stay, which shows that one bit is cleared and not the whole word.
    n[4].wFlags = 0x0080 | 0x0100;
    ASSERT_EQ(flrDropScatteredRemoval(&store), 0);
    EXPECT_EQ(n[4].wFlags, 0x0100);
    FreeOwnerBlocks(1, 0, kSegListTag);
}

TEST(FormLineSegmentLists, ComparatorsOrderVotesAndIntegers)
{
    // The first column only identifies the row. The order expected is second column descending,
    // then third ascending, then fourth descending: rows 1, 2 and 3 tie on 3, the value 7 puts row
    // 1 behind the other two, and 4 against 1 puts row 3 first.
    int32_t votes[][4] = {{0, 1, 5, 9}, {1, 3, 7, 1}, {2, 3, 2, 1}, {3, 3, 2, 4}};
    std::qsort(votes, 4, sizeof(votes[0]), flrCompareAngleVotes);
    EXPECT_EQ(std::vector<int32_t>({votes[0][0], votes[1][0], votes[2][0], votes[3][0]}),
              std::vector<int32_t>({3, 2, 1, 0}));
    int32_t values[] = {2, 9, -4, 5};
    std::qsort(values, 4, sizeof(int32_t), flrCompareIntDesc);
    EXPECT_EQ(std::vector<int32_t>(values, values + 4), std::vector<int32_t>({9, 5, 2, -4}));
}

TEST(FormLineSegmentLists, RelabelBoxChangesMaskedPixelsInsideThePlaneOnly)
{
    // Two rows of three pixels: 1 2 1 above 128 1 64.
    std::vector<uint8_t> plane = {1, 2, 1, 128, 1, 64};
    ZRImage image{};
    image.ucpData = plane.data();
    image.iWidth = 3;
    image.iHeight = 2;
    // The rectangle reads left, right, top, bottom, both ends inclusive. Column 3 lies one past a
    // plane 3 wide, so the call is refused.
    ZRRect outside{0, 3, 0, 1};
    EXPECT_EQ(flrRelabelBox(&image, &outside, 1, 16), -4);
    ZRRect box{1, 2, 0, 1};
    // The second argument is a mask of labels: inside columns 1..2 the pixels 1 and 64 become 16,
    // while the 2 stays. The 1 and the 128 in column 0 are outside the box.
    ASSERT_EQ(flrRelabelBox(&image, &box, 1 | 64, 16), 0);
    EXPECT_EQ(plane, (std::vector<uint8_t>{1, 2, 16, 128, 16, 16}));
}

TEST(FormLineSegmentLists, LabelDecisionJoinsNeighboursWithinTheJoinDistance)
{
    FLRParam param;
    flrParamInit(&param, 300);  // join distance 38, shortest span 94
    ZRList neighbours;
    zrListInit(&neighbours, kSegListTag, ZR_STORAGE_TRACKED);
    ZRListElement span{100, 140, nullptr};
    FLRLineRequest request{1, -1};
    uint8_t label = 0;
    // Alone, 100..140 is far below the shortest span of 94, so the answer is -27 with label 16.
    EXPECT_EQ(flrLineLabelDecision(&span, &neighbours, 0, &param, &request, 1, &label), -27);
    EXPECT_EQ(label, 16);
    ZRListElement* far = zrListAppend(1, &neighbours, 2, 0, nullptr);
    // The neighbour starts 10 after the span's end, within 38, and together they reach from 100 to
    // 300, long enough for a line. The label is then 64 in direction 1 and 32 in direction 2.
    far->iFirst = 150, far->iLast = 300;
    ASSERT_EQ(flrLineLabelDecision(&span, &neighbours, 0, &param, &request, 1, &label), 0);
    EXPECT_EQ(label, 64);
    ASSERT_EQ(flrLineLabelDecision(&span, &neighbours, 0, &param, &request, 2, &label), 0);
    EXPECT_EQ(label, 32);
    far->iFirst = 179;  // 39 away: too far to join
    EXPECT_EQ(flrLineLabelDecision(&span, &neighbours, 0, &param, &request, 1, &label), -27);
    FreeOwnerBlocks(1, 0, kSegListTag);
}

TEST(FormLineSegmentLists, MapBoxToPageShiftsClampsAndRefusesEmptyTables)
{
    FLRObject object;
    flrObjectInit(&object, kSegListTag, ZR_STORAGE_TRACKED);
    object.iLeft = 10, object.iTop = 20;
    ZRImage image{};
    image.iWidth = 100;
    image.iHeight = 60;
    // The row table has five entries for a box reaching row 9, so it also tests reading past its
    // end; the column table shifts everything by -1.
    std::vector<int32_t> rowShift = {0, 1, 2, 3, 4}, columnShift(50, -1);
    ZRBuf s1, s2;
    zrInitBuf(&s1, rowShift.data(), 20, 5, kSegListTag, 3);
    zrInitBuf(&s2, columnShift.data(), 200, 50, kSegListTag, 3);
    const int32_t box[4] = {5, 1, 30, 9};  // bottom row 9 reads the table's last entry
    int32_t page[4];
    ASSERT_EQ(flrMapBoxToPage(&object, &image, box, page, &s2, &s1, 1), 0);
    // Each shift is subtracted after adding the object's origin. The left edge takes 4, the
    // clamped entry of bottom row 9, and the right edge takes 1, the entry of row 1. Top and
    // bottom subtract -1, so the page box is 11, 22, 39, 30.
    EXPECT_EQ(std::vector<int32_t>(page, page + 4), std::vector<int32_t>({10 + 5 - 4, 20 + 2, 10 + 30 - 1, 20 + 10}));
    const int32_t wide[4] = {-20, -5, 200, 100};
    ASSERT_EQ(flrMapBoxToPage(&object, &image, wide, page, &s2, &s1, 2), 0);
    // In direction 2 the five-entry table moves the top edge: 20 - 5 - 4 = 11. The other three
    // edges fall off the 100 x 60 page and are clamped to 0, 99 and 59.
    EXPECT_EQ(std::vector<int32_t>(page, page + 4), std::vector<int32_t>({0, 20 - 5 - 4, 99, 59}));
    s1.iDataNumber = 0;
    EXPECT_EQ(flrMapBoxToPage(&object, &image, box, page, &s2, &s1, 1), -4);
    EXPECT_EQ(flrMapBoxToPage(&object, &image, box, page, &s2, &s1, 3), -4);
}

}  // namespace
