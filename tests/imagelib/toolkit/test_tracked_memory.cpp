// Tracked memory: blocks listed per pool, thread and owner tag, released by owner or
// all at once, and the element pool built on it.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "counting_allocator.h"
#include "imagelib/exports/engine_resets.h"
#include "imagelib/toolkit/buffer_copy.h"
#include "imagelib/toolkit/node_pool.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// The first test also uses the next value as a second owner, to tell blocks of one pool apart by
// tag.
constexpr ZROwnerTag kTrackedTag = 0x1234;

TEST(TrackedMemory, OwnerReleaseAndFreeAllPoolsReturnToBaseline)
{
    CountingAllocator counter;
    for (int i = 0; i < 3; ++i) ASSERT_NE(ZR_ALLOC(1, nullptr, 100, 0, kTrackedTag), nullptr);
    ASSERT_NE(ZR_ALLOC(1, nullptr, 10, 0, kTrackedTag + 1), nullptr);
    ASSERT_NE(ZR_ALLOC(0, nullptr, 10, 0, kTrackedTag), nullptr);
    // Five requests give a count of exactly five, so the bookkeeping of the lists must not show up
    // as live blocks of its own.
    EXPECT_EQ(CountingAllocator::Live(), 5);
    // The second argument is a status that comes back as the result, -4 here and 0 further down,
    // so a caller can release its blocks and return its own code in one statement.
    EXPECT_EQ(FreeOwnerBlocks(1, -4, kTrackedTag), -4);
    EXPECT_EQ(CountingAllocator::Live(), 2);  // other tag and other pool untouched
    // The tag starts afresh and is released again.
    ASSERT_NE(ZR_ALLOC(1, nullptr, 10, 0, kTrackedTag), nullptr);
    EXPECT_EQ(FreeOwnerBlocks(1, 0, kTrackedTag), 0);
    EXPECT_EQ(CountingAllocator::Live(), 2);
    EXPECT_EQ(FreeAllPools(), 0);
    EXPECT_EQ(CountingAllocator::Live(), 0);
}

TEST(TrackedMemory, LibraryTerminationReleasesEveryPool)
{
    CountingAllocator counter;
    for (int32_t pool = 0; pool < kZrPoolCount; ++pool) ZR_ALLOC(pool, nullptr, 8, 0, kTrackedTag);
    // The pools are not released directly here: the engine-wide reset has to reach each of them by
    // itself.
    ReleaseEngineCaches();
    EXPECT_EQ(CountingAllocator::Live(), 0);
}

TEST(TrackedMemory, UntrackedTagMakesPlainBlocks)
{
    CountingAllocator counter;
    void* p = ZR_ALLOC(1, nullptr, 32, 0, ZR_OWNER_UNTRACKED);
    ASSERT_NE(p, nullptr);
    // Neither this call nor the release of all owners finds the block in a list, so p stays valid.
    // FreeMemory is then the one call that releases it.
    TrackedFree(1, p);
    zrFreeOwner(1, ZR_OWNER_ALL);
    EXPECT_EQ(CountingAllocator::Live(), 1);
    FreeMemory(p);
    EXPECT_EQ(CountingAllocator::Live(), 0);
}

TEST(TrackedMemory, GrowingInPlaceZeroFillsAndKeepsTheList)
{
    CountingAllocator counter;
    ZR_ALLOC(1, nullptr, 16, 0, kTrackedTag);
    // The block under test sits between two others, so a broken link on either side would leave a
    // neighbour behind in the owner release at the end.
    auto* second = static_cast<uint8_t*>(ZR_ALLOC(1, nullptr, 64, 0, kTrackedTag));
    ZR_ALLOC(1, nullptr, 16, 0, kTrackedTag);
    std::memset(second, 0xAB, 64);
    // The new size, 32, is below the 64 bytes already held, and the block keeps its address. Zero
    // fill clears old contents too: the 0xAB bytes must read 0, so the flag is not for callers who
    // want to keep their data.
    auto* grown = static_cast<uint8_t*>(ZR_ALLOC(1, second, 32, kZrZeroFill, kTrackedTag));
    ASSERT_EQ(grown, second);
    for (int i = 0; i < 32; ++i) ASSERT_EQ(grown[i], 0);
    FreeOwnerBlocks(1, 0, kTrackedTag);
    EXPECT_EQ(CountingAllocator::Live(), 0);
}

TEST(TrackedMemory, MovedBlockIsRelistedInItsPlace)
{
    CountingAllocator counter;
    // Makes the larger request below come back at a new address, so the list entry has to follow
    // the block.
    CountingAllocator::MoveOnGrowth(true);
    void* first = ZR_ALLOC(1, nullptr, 16, 0, kTrackedTag);
    auto* middle = static_cast<uint8_t*>(ZR_ALLOC(1, nullptr, 16, 0, kTrackedTag));
    void* last = ZR_ALLOC(1, nullptr, 16, 0, kTrackedTag);
    std::memset(middle, 7, 16);
    auto* moved = static_cast<uint8_t*>(ZR_ALLOC(1, middle, 4096, 0, kTrackedTag));
    ASSERT_NE(moved, nullptr);
    ASSERT_NE(moved, middle);
    // Byte 15 is the last of the old block, so all 16 bytes had to be carried over.
    EXPECT_EQ(moved[15], 7);
    // Single release of the moved block and of the others finds each in the list.
    TrackedFree(1, moved);
    // Two blocks remain, not three, which also shows that the old address was given back when the
    // contents moved.
    EXPECT_EQ(CountingAllocator::Live(), 2);
    TrackedFree(1, first);
    TrackedFree(1, last);
    EXPECT_EQ(CountingAllocator::Live(), 0);
}

TEST(TrackedMemory, FailedGrowthKeepsTheOldBlockListed)
{
    CountingAllocator counter;
    auto* p = static_cast<uint8_t*>(ZR_ALLOC(1, nullptr, 16, 0, kTrackedTag));
    p[0] = 42;
    CountingAllocator::FailAfter(0);
    // As with realloc, a null result leaves the old block valid, listed and unchanged. Callers
    // must not overwrite their only pointer with the result before testing it.
    EXPECT_EQ(ZR_ALLOC(1, p, 1 << 20, 0, kTrackedTag), nullptr);
    CountingAllocator::FailAfter(-1);
    EXPECT_EQ(p[0], 42);
    FreeOwnerBlocks(1, 0, kTrackedTag);
    EXPECT_EQ(CountingAllocator::Live(), 0);
}

TEST(TrackedMemory, ThreadTagSparesOtherThreadsAndAllTagEmptiesThePool)
{
    CountingAllocator counter;
    // Joining at once keeps the counts exact. The block outlives the thread that made it and stays
    // listed under that thread.
    std::thread other([] { ZR_ALLOC(2, nullptr, 8, 0, kTrackedTag); });
    other.join();
    ZR_ALLOC(2, nullptr, 8, 0, ZR_OWNER_THREAD);
    ZR_ALLOC(2, nullptr, 8, 0, kTrackedTag);
    // As a release tag this covers the calling thread's blocks in the pool whatever their own tag:
    // both blocks made above go, while the other thread's block stays although it carries
    // kTrackedTag as well.
    EXPECT_EQ(zrFreeOwner(2, ZR_OWNER_THREAD), 0);
    EXPECT_EQ(CountingAllocator::Live(), 1);  // thread B's block stays
    EXPECT_EQ(zrFreeOwner(2, ZR_OWNER_ALL), 0);
    EXPECT_EQ(CountingAllocator::Live(), 0);
}

TEST(TrackedMemory, ForeignAddressesAndBadPoolsAreRefusedQuietly)
{
    CountingAllocator counter;
    int local[8] = {};
    EXPECT_EQ(TrackedFree(1, nullptr), 0);
    EXPECT_EQ(TrackedFree(1, &local[4]), 0);  // no entry of this thread: nothing read
    // Pools 0 to 2 are valid, so 3 and -1 are the nearest numbers outside on either side. The
    // answer is null and nothing is allocated.
    EXPECT_EQ(ZR_ALLOC(3, nullptr, 8, 0, kTrackedTag), nullptr);
    EXPECT_EQ(ZR_ALLOC(-1, nullptr, 8, 0, kTrackedTag), nullptr);
    EXPECT_EQ(CountingAllocator::Live(), 0);
}

TEST(BufferCopy, ImageCopyTakesTheSourceGeometryIntoTheDestinationsBlock)
{
    CountingAllocator counter;
    uint8_t pixels[6] = {1, 2, 3, 4, 5, 6};
    ZRImage source{};
    source.ucpData = pixels;
    source.iWidth = 2;
    source.iHeight = 2;
    // Rows are 3 bytes apart but 2 pixels wide, so the copy has to take 2 x 3 = 6 bytes, the odd
    // byte of each row included.
    source.iBytesPerLine = 3;
    source.ucBitsPerPixel = 8;
    source.usXResolution = 200;
    ZRImage copy{};
    // The owner is set before the copy, since the destination's own tag and storage kind decide
    // where the pixels go. The geometry comes from the source, the tag stays.
    zrImageSetOwner(&copy, kTrackedTag, ZR_STORAGE_TRACKED);
    ASSERT_EQ(zrImageCopy2(1, &source, &copy), 0);
    EXPECT_EQ(copy.iBytesPerLine, 3);
    EXPECT_EQ(copy.usXResolution, 200);
    EXPECT_EQ(std::memcmp(copy.ucpData, pixels, 6), 0);
    EXPECT_EQ(copy.pOwnerTag, kTrackedTag);
    void* block = nullptr;
    EXPECT_EQ(zrCopyToBuffer(1, pixels, 6, &block, 5, kTrackedTag), ZR_ERR_PARAM);
    EXPECT_EQ(block, nullptr);
    FreeOwnerBlocks(1, 0, kTrackedTag);
    EXPECT_EQ(CountingAllocator::Live(), 0);
}

struct Item {
    int32_t value;
    Item* next;
};

TEST(NodePool, TakeChainsReleaseReturnsAndDestroyFreesEverything)
{
    CountingAllocator counter;
    // The pool starts with two elements and links them through the field at the given offset, so
    // Item needs no common base type.
    ZRNodePool* np = zrNodePoolCreate(1, 2, sizeof(Item), offsetof(Item, next));
    ASSERT_NE(np, nullptr);
    uint32_t given = 0;
    auto* chain = static_cast<Item*>(zrNodePoolTake(1, np, 5, 4, &given));
    ASSERT_EQ(given, 5u);
    int n = 0;
    for (Item* i = chain; i; i = i->next) ++n;
    EXPECT_EQ(n, 5);
    EXPECT_EQ(np->capacity, 6u);  // 5 < step 4 + 2 free: grew by the step
    int32_t released = 0;
    // A chain shorter than the count releases nothing.
    EXPECT_EQ(zrNodePoolRelease(np, chain->next->next->next, 3, &released), ZR_ERR_PARAM);
    // A count of -1 releases the chain to its end. Getting all 5 back shows that the refused call
    // before had returned none.
    EXPECT_EQ(zrNodePoolRelease(np, chain, -1, &released), 0);
    EXPECT_EQ(released, 5);
    EXPECT_EQ(np->used, 0);
    // All nodes are free again: a take of six needs no growth; a seventh grows by the
    // shortfall when it exceeds the step plus the free nodes.
    zrNodePoolTake(1, np, 6, 4, &given);
    EXPECT_EQ(np->capacity, 6u);
    // All six nodes are in use, so none is free and the shortfall is 9. That exceeds the step of
    // 4, hence 6 + 9 = 15 and not 10.
    zrNodePoolTake(1, np, 9, 4, &given);
    EXPECT_EQ(np->capacity, 15u);
    // Destroying does not wait for releases: all 15 nodes are still handed out here.
    EXPECT_EQ(zrNodePoolDestroy(np), 0);
    EXPECT_EQ(CountingAllocator::Live(), 0);
    zrFreeOwner(1, ZR_OWNER_THREAD);
}

TEST(NodePool, UnlinkedPoolHandsOutOneElement)
{
    CountingAllocator counter;
    ZRNodePool* np = zrNodePoolCreate(1, 0, 8, -1);
    uint32_t given = 0;
    // With a link offset of -1 elements cannot be chained, so one is given although seven were
    // asked for, and the pool grows from 0 by the step of 3. Callers must go by the given count.
    EXPECT_NE(zrNodePoolTake(1, np, 7, 3, &given), nullptr);
    EXPECT_EQ(given, 1u);
    EXPECT_EQ(np->capacity, 3u);
    zrNodePoolDestroy(np);
    EXPECT_EQ(CountingAllocator::Live(), 0);
    zrFreeOwner(1, ZR_OWNER_THREAD);
}

}  // namespace
