// Chunked element store: embedded room, chunk growth, reuse after a reset and release.
#include <gtest/gtest.h>

#include <vector>

#include "counting_allocator.h"
#include "imagelib/toolkit/chunked_list.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// Drives the list through appends, resets, refusals and releases, and reads the counting allocator
// to see which appends needed memory. The first ten elements lie inside the list; later ones come
// from chunks that cost two blocks each, a record and an element array. AppendN numbers the
// elements it adds, so a walk along the next links can check their order. Where a
// CountingAllocator is installed, the blocks are given back before it goes out of scope, so the
// functions that allocated them also free them.
constexpr ZROwnerTag kListTag = 0x5150;

std::vector<ZRListElement*> AppendN(ZRList* list, int n)
{
    std::vector<ZRListElement*> got;
    for (int i = 0; i < n; ++i) {
        // Starts at a value other than success, so the check below fails if the append does not
        // write the status.
        int32_t status = 1;
        ZRListElement* e = zrListAppend(1, list, 2, 0, &status);
        EXPECT_EQ(status, 0);
        if (!e) break;
        e->iFirst = i;
        got.push_back(e);
    }
    return got;
}

TEST(ChunkedList, TenFitInsideThenChunksOfTenLinkedInOrder)
{
    CountingAllocator counter;
    ZRList list;
    zrListInit(&list, kListTag, ZR_STORAGE_TRACKED);
    AppendN(&list, 10);
    EXPECT_EQ(CountingAllocator::Allocations(), 0);
    ZRListElement* eleventh = AppendN(&list, 1)[0];
    EXPECT_EQ(CountingAllocator::Live(), 2);  // chunk record and its elements
    EXPECT_EQ(list.embedded[9].next, eleventh);
    EXPECT_EQ(list.count, 11);
    FreeOwnerBlocks(1, 0, kListTag);
    EXPECT_EQ(CountingAllocator::Live(), 0);
}

TEST(ChunkedList, ResetReusesTheChunksInTheSameOrder)
{
    CountingAllocator counter;
    ZRList list;
    zrListInit(&list, kListTag, ZR_STORAGE_TRACKED);
    const std::vector<ZRListElement*> first = AppendN(&list, 25);
    // An unchanged total after the second round shows that the reset kept the chunks; the pointer
    // comparison shows they are handed out in the same order.
    const long allocations = CountingAllocator::Allocations();
    zrListReset(&list);
    EXPECT_EQ(list.head, nullptr);
    const std::vector<ZRListElement*> again = AppendN(&list, 25);
    EXPECT_EQ(CountingAllocator::Allocations(), allocations);
    EXPECT_EQ(first, again);
    int walked = 0;
    for (ZRListElement* e = list.head; e; e = e->next) EXPECT_EQ(e->iFirst, walked++);
    EXPECT_EQ(walked, 25);
    FreeOwnerBlocks(1, 0, kListTag);
}

TEST(ChunkedList, RefusalsChangeNothing)
{
    ZRList list;
    int32_t status = 0;
    zrListInit(&list, kListTag, 0);  // no storage for further chunks
    // Fills the embedded room, so that the next append has to ask for a chunk, which storage kind
    // 0 cannot supply.
    AppendN(&list, 10);
    EXPECT_EQ(zrListAppend(1, &list, 2, 0, &status), nullptr);
    EXPECT_EQ(status, ZR_ERR_RANGE);
    EXPECT_EQ(list.count, 10);

    // The list above never obtained a chunk, so initialising it again loses no memory.
    zrListInit(&list, kListTag, ZR_STORAGE_PLAIN);
    AppendN(&list, 10);
    EXPECT_EQ(zrListAppend(1, &list, 1, 0, &status), nullptr);
    EXPECT_EQ(status, ZR_ERR_PARAM);
    // The arguments below are the ones that succeed elsewhere; only the cleared ready flag makes
    // the append refuse.
    list.ready = 0;
    EXPECT_EQ(zrListAppend(1, &list, 2, 0, &status), nullptr);
    EXPECT_EQ(status, ZR_ERR_STATE);
    EXPECT_EQ(list.count, 10);
}

TEST(ChunkedList, ChunkSizeIsHonouredAndFreeChunksReleasesEitherKind)
{
    CountingAllocator counter;
    for (uint32_t kind : {ZR_STORAGE_TRACKED, ZR_STORAGE_PLAIN}) {
        ZRList list;
        zrListInit(&list, kListTag, kind);
        // Sixteen elements are ten embedded and two chunks of three, and each chunk is a record
        // plus an array, hence four live blocks.
        for (int i = 0; i < 16; ++i) ASSERT_NE(zrListAppend2(1, &list, 1, 3, nullptr), nullptr);
        EXPECT_EQ(list.firstChunk.next->capacity, 3);
        EXPECT_EQ(CountingAllocator::Live(), 4);  // two chunks of three
        zrListFreeChunks(&list);
        EXPECT_EQ(CountingAllocator::Live(), 0) << "kind " << kind;
        EXPECT_EQ(list.head, nullptr);
        zrListReinit(&list, kListTag, kind);
        EXPECT_EQ(list.ready, 1u);
    }
    FreeOwnerBlocks(1, 0, kListTag);
}

TEST(ChunkedList, FailedElementArrayLeavesAnEmptyChunkAndTheNextAppendGoesOn)
{
    CountingAllocator counter;
    ZRList list;
    zrListInit(&list, kListTag, ZR_STORAGE_PLAIN);
    AppendN(&list, 10);
    CountingAllocator::FailAfter(1);  // the chunk record, not its elements
    int32_t status = 0;
    EXPECT_EQ(zrListAppend(1, &list, 2, 0, &status), nullptr);
    EXPECT_EQ(status, ZR_ERR_NOMEM);
    CountingAllocator::FailAfter(-1);
    ZRListElement* e = zrListAppend(1, &list, 2, 0, &status);
    ASSERT_NE(e, nullptr);
    // The next links join elements, not chunks, so the chunk left without elements does not show
    // between the tenth element and this one.
    EXPECT_EQ(list.embedded[9].next, e);
    zrListFreeChunks(&list);
    EXPECT_EQ(CountingAllocator::Live(), 0);
}

}  // namespace
