// Form-line records: thresholds per resolution, chunked line lists, group chains and
// merges, and the object reset that keeps its buffers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "counting_allocator.h"
#include "imagelib/toolkit/buffer_growth.h"
#include "imagelib/toolkit/form_line_lists.h"
#include "imagelib/toolkit/form_line_records.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// The tests drive the form-line records directly, without an image: the resolution-dependent
// parameters, the lists that grow by chunks, the chains of groups and tables, and the object whose
// buffers outlive a reset. Lists hand out elements embedded in their owner first and allocate a
// chunk once those run out, so the tests fill a list exactly before probing growth or refusal.
// Tracked blocks carry one shared tag, and a single FreeOwnerBlocks call at the end of a test
// releases them together. Pointers into groups and chunks are dead after that call.
constexpr ZROwnerTag kRecordTag = 0xF1F1;

// The struct is read as a flat array of 38 integers, so a value's place in the expected list is
// its field's place in FLRParam. Reordering, inserting or widening a field therefore breaks this
// test even when the thresholds themselves are unchanged.
TEST(FormLineParam, ThreeHundredDpiGivesTheListedValues)
{
    FLRParam p;
    flrParamInit(&p, 300);
    const std::vector<int32_t> got(reinterpret_cast<const int32_t*>(&p),
                                   reinterpret_cast<const int32_t*>(&p) + 38);
    const std::vector<int32_t> want = {165, 165, 17, 23, 23, 23, 12, 20, 18, 80, 24, 47, 94,
                                       12, 20, 38, 3200, 3600, 0, 0, 86, 90, 92, 0, 2, 3000,
                                       35, 0, 0, 0, 0, 0, 0, 0, 0, 0, 377, 42};
    // Guards the flat read: with an extra field the copy would still take 38 values and leave the
    // new one unchecked.
    EXPECT_EQ(sizeof(FLRParam), 38 * sizeof(int32_t));
    EXPECT_EQ(got, want);
}

// At 600 dpi, 140 * 600 / 254 = 330.7 is cut to 330, while 10 * 600 / 254 = 23.6 rounds to 24 and
// gives a thickness of (3 * 24 + 1) / 2 = 36. At 38 dpi the gap is 1.496 and rounds down to 1, so
// the thickness is 2. Swapping truncation and rounding in a field changes at least one of these
// rows.
TEST(FormLineParam, OtherResolutionsTruncateOrRoundAsEachFieldSays)
{
    struct Case {
        uint16_t dpi;
        int32_t minObject, minRunGap, maxThickness, joinDistance, shortLength, breakLength;
    };
    // 140 dpi/254 truncated; 10 dpi rounded; (3 gap + 1) / 2; 32 rounded; 320 and 30 truncated.
    for (const Case& c : {Case{200, 110, 8, 12, 25, 251, 23}, Case{600, 330, 24, 36, 76, 755, 70},
                          Case{38, 20, 1, 2, 5, 47, 4}}) {
        FLRParam p;
        flrParamInit(&p, c.dpi);
        SCOPED_TRACE(c.dpi);
        EXPECT_EQ(p.iMinObjectWidth, c.minObject);
        EXPECT_EQ(p.iMinRunGap, c.minRunGap);
        EXPECT_EQ(p.iMaxLineThickness, c.maxThickness);
        EXPECT_EQ(p.iMaxLineThicknessWide, c.maxThickness + 2);
        EXPECT_EQ(p.iJoinDistance, c.joinDistance);
        EXPECT_EQ(p.iMaxShortLineLength, c.shortLength);
        EXPECT_EQ(p.iMinBreakLength, c.breakLength);
    }
}

// flrAppendGroup returns just a code, so the new group is fetched from the chain's tail. The check
// is EXPECT because ASSERT needs a function returning void; after a failed append the tail would
// not be a new group.
FLRLineGroup* NewGroup(FLRChain* chain)
{
    EXPECT_EQ(flrAppendGroup(chain), 0);
    return static_cast<FLRLineGroup*>(chain->tail);
}

// Each line gets salt + i as its angle, which lets Angles show both the order and the origin of
// lines after a merge. A failed ASSERT leaves this helper but not the calling test.
void AddLines(FLRLineGroup* g, int n, int salt)
{
    for (int i = 0; i < n; ++i) {
        // Starts nonzero so that a call which never writes its code cannot pass as success.
        int32_t rc = 1;
        FLRLine* line = flrGroupAppendLine(g, 2, 0, &rc);
        ASSERT_EQ(rc, 0);
        line->iAngle = salt + i;
    }
}

std::vector<int32_t> Angles(const FLRLineGroup* g)
{
    std::vector<int32_t> out;
    for (const FLRLine* l = g->first; l; l = l->next) out.push_back(l->iAngle);
    return out;
}

TEST(FormLineLists, HundredAndFirstLineOpensAChunkAndFollowsTheHundredth)
{
    CountingAllocator counter;
    FLRChain chain;
    flrInitChain(&chain, kRecordTag, ZR_STORAGE_TRACKED);
    FLRLineGroup* g = NewGroup(&chain);
    AddLines(g, 100, 0);
    const long before = CountingAllocator::Live();
    AddLines(g, 1, 100);
    // One chunk costs two blocks, its header and its element array. The first 100 lines live
    // inside the group.
    EXPECT_EQ(CountingAllocator::Live(), before + 2);
    ASSERT_NE(g->firstChunk.next, nullptr);
    EXPECT_EQ(g->firstChunk.next->capacity, 100);
    // The link runs from embedded storage straight into the chunk, so a walk along next needs to
    // know nothing about chunks.
    EXPECT_EQ(g->embedded[99].next, g->last);
    EXPECT_EQ(g->last, &g->firstChunk.next->elements[0]);
    EXPECT_EQ(g->count, 101);
    FreeOwnerBlocks(1, 0, kRecordTag);
    EXPECT_EQ(CountingAllocator::Live(), 0);
}

TEST(FormLineLists, AppendRefusalsAndAFailedChunkLeaveTheListUsable)
{
    CountingAllocator counter;
    FLRSpanList spans;
    int32_t rc = 0;
    spans.ready = 0;
    EXPECT_EQ(flrSpanListAppend(&spans, 2, 0, &rc), nullptr);
    EXPECT_EQ(rc, -3);
    flrSpanListInit(&spans, kRecordTag, ZR_STORAGE_TRACKED);
    // Uses up the embedded spans, since mode, chunk size and storage kind matter once a chunk has
    // to be allocated.
    for (int i = 0; i < 5; ++i) ASSERT_NE(flrSpanListAppend(&spans, 2, 0, &rc), nullptr);
    // Mode 1 with chunk size 0 is refused, while mode 2 with the same 0 falls back to the list's
    // default size.
    EXPECT_EQ(flrSpanListAppend(&spans, 1, 0, &rc), nullptr);
    EXPECT_EQ(rc, -4);
    spans.iStorageKind = 3;
    EXPECT_EQ(flrSpanListAppend(&spans, 2, 0, &rc), nullptr);
    EXPECT_EQ(rc, -11);
    spans.iStorageKind = ZR_STORAGE_TRACKED;
    // The header is taken, the element array refused.
    CountingAllocator::FailAfter(1);
    EXPECT_EQ(flrSpanListAppend(&spans, 2, 0, &rc), nullptr);
    EXPECT_EQ(rc, -2);
    // The half-built chunk must not be linked, or the retry below would find a header without
    // elements.
    EXPECT_EQ(spans.firstChunk.next, nullptr);
    CountingAllocator::FailAfter(-1);
    FLRSpan* sixth = flrSpanListAppend(&spans, 2, 0, &rc);
    ASSERT_NE(sixth, nullptr);
    EXPECT_EQ(spans.embedded[4].next, sixth);
    // Five embedded spans plus the retry make six: the refused calls were not counted.
    EXPECT_EQ(spans.count, 6);
    FreeOwnerBlocks(1, 0, kRecordTag);
}

TEST(FormLineLists, NestedStoreHandsOutItsRecordsThenAChunkOfFive)
{
    auto store = std::make_unique<FLRNestedStore>();
    flrInitNestedStore(store.get(), kRecordTag, ZR_STORAGE_TRACKED);
    int32_t rc = -1;
    std::vector<FLRNestedRecord*> taken;
    for (int i = 0; i < 6; ++i) {
        taken.push_back(flrNestedStoreAppend(store.get(), 2, 0, &rc));
        ASSERT_NE(taken.back(), nullptr);
        EXPECT_EQ(rc, 0);
    }
    for (int i = 0; i < 5; ++i) EXPECT_EQ(taken[i], &store->embedded[i]) << i;
    EXPECT_EQ(store->embedded[4].next, taken[5]) << "the chunk's first record follows the fifth";
    ASSERT_NE(store->firstChunk.next, nullptr);
    EXPECT_EQ(store->firstChunk.next->capacity, 5);
    // The caller has to run flrInitNestedRecord on such a record before using its lists; the
    // embedded ones were prepared along with the store.
    EXPECT_EQ(taken[5]->ready, 0) << "a record from a chunk is not initialised";

    // Inside an embedded record: five ready line lists behind a header of capacity 5.
    FLRNestedRecord* record = taken[2];
    EXPECT_EQ(record->firstChunk.capacity, 5);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(record->embedded[k].list.ready, 1);
        EXPECT_EQ(record->embedded[k].list.pOwnerTag, kRecordTag);
        EXPECT_EQ(record->embedded[k].list.firstChunk.capacity, 100);
    }
    EXPECT_NE(flrLineListAppend(1, &record->embedded[3].list, 2, 0, &rc), nullptr);
    EXPECT_EQ(record->embedded[3].list.count, 1);

    // A record from a chunk becomes usable once initialised, with the kind it is given.
    flrInitNestedRecord(taken[5], kRecordTag, ZR_STORAGE_PLAIN);
    EXPECT_EQ(taken[5]->ready, 1);
    EXPECT_EQ(taken[5]->next, nullptr);
    EXPECT_EQ(taken[5]->embedded[4].list.iStorageKind, uint32_t(ZR_STORAGE_PLAIN));
    // current points into the record itself, so a record copied bytewise to another place would
    // still refer to the old one's chunk.
    EXPECT_EQ(taken[5]->embedded[4].list.current, &taken[5]->embedded[4].list.firstChunk);
    FreeOwnerBlocks(1, 0, kRecordTag);
}

// ready and kind overwrite the store's own fields after it has been filled; mode and chunkSize are
// arguments of the sixth append, which must answer with code.
struct NestedRefusal {
    const char* name;
    int32_t ready, mode, chunkSize;
    uint32_t kind;
    int32_t code;
};

class NestedStoreRefusals : public ::testing::TestWithParam<NestedRefusal> {};

TEST_P(NestedStoreRefusals, FullStoreRefusesWithItsCode)
{
    const NestedRefusal& c = GetParam();
    auto store = std::make_unique<FLRNestedStore>();
    flrInitNestedStore(store.get(), kRecordTag, ZR_STORAGE_TRACKED);
    int32_t rc = 0;
    for (int i = 0; i < 5; ++i) ASSERT_NE(flrNestedStoreAppend(store.get(), 2, 0, &rc), nullptr);
    // Changed after the five appends, because a store that is not ready would refuse those too.
    store->ready = c.ready;
    store->iStorageKind = c.kind;
    EXPECT_EQ(flrNestedStoreAppend(store.get(), c.mode, c.chunkSize, &rc), nullptr);
    EXPECT_EQ(rc, c.code);
    // A refusal leaves no chunk and no changed count. The five records are embedded in the store,
    // so there is nothing to free by tag here.
    EXPECT_EQ(store->firstChunk.next, nullptr);
    EXPECT_EQ(store->count, 5);
}

// The last argument turns each case's name into the test's suffix, so names must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, NestedStoreRefusals,
    ::testing::Values(NestedRefusal{"NotReady", 0, 2, 0, ZR_STORAGE_TRACKED, -3},
                      NestedRefusal{"ChunkSizeZero", 1, 1, 0, ZR_STORAGE_TRACKED, -4},
                      NestedRefusal{"UnknownKind", 1, 2, 0, 7, -11}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormLineLists, UnlinkKeepsTheChainWalkableFromHeadToTail)
{
    // Drops the head, the middle and the tail in turn, as each repairs different links: head, a
    // neighbour's next pointer, or tail.
    for (int drop = 0; drop < 3; ++drop) {
        FLRChain chain;
        flrInitChain(&chain, kRecordTag, ZR_STORAGE_TRACKED);
        std::vector<FLRLineGroup*> groups = {NewGroup(&chain), NewGroup(&chain), NewGroup(&chain)};
        ASSERT_EQ(flrUnlinkGroup(&chain, groups[drop]), 0);
        // The group is detached but not freed, so it can still be read here; its block goes with
        // the tag.
        EXPECT_EQ(groups[drop]->pNextGroup, nullptr);
        groups.erase(groups.begin() + drop);
        std::vector<FLRLineGroup*> walked;
        for (auto* g = static_cast<FLRLineGroup*>(chain.head); g; g = g->pNextGroup) walked.push_back(g);
        EXPECT_EQ(walked, groups);
        EXPECT_EQ(chain.tail, groups.back());
        FLRLineGroup stranger{};
        // A group outside the chain is reported as -11, and the chain stays as it was.
        EXPECT_EQ(flrUnlinkGroup(&chain, &stranger), -11);
        EXPECT_EQ(chain.head, groups.front());
        FreeOwnerBlocks(1, 0, kRecordTag);
    }
}

TEST(FormLineLists, MergeAppendsTheSourceInOrderAndLeavesItWhole)
{
    FLRChain chain;
    flrInitChain(&chain, kRecordTag, ZR_STORAGE_TRACKED);
    FLRLineGroup* target = NewGroup(&chain);
    FLRLineGroup* source = NewGroup(&chain);
    // 90 + 40 passes the 100 embedded places: ten source lines fill the group and the other thirty
    // go to a chunk, so the merge is checked across that border.
    AddLines(target, 90, 0);
    AddLines(source, 40, 1000);
    ASSERT_EQ(flrGroupMergeLines(target, source), 0);
    std::vector<int32_t> want;
    for (int i = 0; i < 90; ++i) want.push_back(i);
    for (int i = 0; i < 40; ++i) want.push_back(1000 + i);
    EXPECT_EQ(Angles(target), want);
    EXPECT_EQ(target->count, 130);
    EXPECT_EQ(Angles(source).size(), 40u);
    // A group merged into itself doubles once instead of chasing its own tail.
    ASSERT_EQ(flrGroupMergeLines(source, source), 0);
    EXPECT_EQ(source->count, 80);
    flrResetLineGroup(target);
    EXPECT_EQ(target->first, nullptr);
    AddLines(target, 1, 7);
    // After a reset, filling starts again at the first embedded line, although the group had grown
    // into a chunk.
    EXPECT_EQ(target->first, &target->embedded[0]);
    FreeOwnerBlocks(1, 0, kRecordTag);
}

TEST(FormLineRecords, ObjectResetKeepsItsBuffers)
{
    CountingAllocator counter;
    FLRObject object;
    flrObjectInit(&object, kRecordTag, ZR_STORAGE_TRACKED);
    EXPECT_EQ(object.iMinSide, 65536);
    // 400 bytes hold the 100 four-byte entries set as the data number below.
    ASSERT_EQ(zrGrowBuf(1, &object.zr_s_ProjectToHorAxis, 400, kZrZeroFill, ZR_ERR_RANGE), 0);
    object.zr_s_ProjectToHorAxis.iDataNumber = 100;
    object.awThicknessHist[3] = 9;
    object.iNumOfAngles = 2;
    void* block = object.zr_s_ProjectToHorAxis.cpBuf;
    flrObjectReset(&object);
    EXPECT_EQ(object.zr_s_ProjectToHorAxis.cpBuf, block);
    EXPECT_EQ(object.zr_s_ProjectToHorAxis.iDataNumber, 0);
    EXPECT_EQ(object.awThicknessHist[3], 0);
    EXPECT_EQ(object.iNumOfAngles, 0);
    // Counts allocations made rather than blocks alive, since freeing and reallocating the buffer
    // would leave the live count unchanged. The second request for 400 bytes must be met by the
    // block that was kept.
    const long allocations = CountingAllocator::Allocations();
    ASSERT_EQ(zrGrowBuf(1, &object.zr_s_ProjectToHorAxis, 400, kZrZeroFill, ZR_ERR_RANGE), 0);
    EXPECT_EQ(CountingAllocator::Allocations(), allocations);
    FreeOwnerBlocks(1, 0, kRecordTag);
}

TEST(FormLineLists, GroupTableResizeReleasesTheOldArrayOnFailure)
{
    CountingAllocator counter;
    FLRChain tables;
    flrInitChain2(&tables, kRecordTag, ZR_STORAGE_TRACKED);
    FLRGroupTable* t = flrAppendGroupTable(&tables);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(tables.head, t);
    ASSERT_NE(flrGroupTableResize(t, 8, kRecordTag, ZR_STORAGE_TRACKED), nullptr);
    // An unknown storage kind is refused before the old array is touched, so the table still has
    // its 8 lines.
    EXPECT_EQ(flrGroupTableResize(t, 8, kRecordTag, 5), nullptr);
    EXPECT_EQ(t->iNumOfLines, 8);
    const long live = CountingAllocator::Live();
    CountingAllocator::FailAfter(0);
    // Here the old array is released before the new one is requested. On failure its contents are
    // gone, and the count and pointer must both be cleared so that nobody follows the freed block.
    EXPECT_EQ(flrGroupTableResize(t, 5000, kRecordTag, ZR_STORAGE_TRACKED), nullptr);
    CountingAllocator::FailAfter(-1);
    EXPECT_EQ(t->iNumOfLines, 0);
    EXPECT_EQ(t->pLines, nullptr);
    // The one block fewer is the array of 8 lines; the table itself remains until the tag is
    // freed.
    EXPECT_EQ(CountingAllocator::Live(), live - 1);
    FreeOwnerBlocks(1, 0, kRecordTag);
}

}  // namespace
