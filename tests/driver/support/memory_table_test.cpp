// The memory table behind the records the driver hands out.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "driver/support/memory_table.h"

TEST(MemoryTable, GrowsByTenAndReusesFreedSlotsFirstFit)
{
    CLLDMemoryManager table;
    EXPECT_EQ(table.GetCapacity(), 0u);
    std::vector<void*> blocks;
    for (int i = 0; i < 10; ++i) blocks.push_back(table.NewMem(32));
    EXPECT_EQ(table.GetCapacity(), 10u);

    blocks.push_back(table.NewMem(32)); // the eleventh grows the array
    EXPECT_EQ(table.GetCapacity(), 20u);
    EXPECT_EQ(table.GetUsedCount(), 11u);
    // Growing may move the array of slots but not the blocks: the records already handed out must
    // keep their address and slot number.
    for (size_t i = 0; i < blocks.size(); ++i) {
        ASSERT_NE(blocks[i], nullptr);
        EXPECT_EQ(table.SlotOf(blocks[i]), static_cast<long>(i)) << "block " << i << " moved";
    }

    table.DeleteMem(blocks[4]);
    table.DeleteMem(blocks[7]);
    EXPECT_EQ(table.GetUsedCount(), 9u);
    // Slots 4 and 7 are free and the lowest is taken first. Once both are refilled, slots 0 to 10
    // are in use, so the next block goes to 11; a request for zero bytes also takes a slot.
    void* pReused = table.NewMem(8);
    EXPECT_EQ(table.SlotOf(pReused), 4);
    EXPECT_EQ(table.SlotOf(table.NewMem(8)), 7);
    EXPECT_EQ(table.SlotOf(table.NewMem(0)), 11);
    EXPECT_EQ(table.GetCapacity(), 20u);
    // The table is destroyed holding its blocks; the leak checker sees them released.
}

TEST(MemoryTable, QVMemFreeIgnoresNullForeignAndRepeatedPointers)
{
    std::unique_ptr<CLLDMemoryManager> table(new CLLDMemoryManager);
    // QVMemFree has no table argument and works on this global pointer, which the test must set
    // and later clear.
    pMemManager = table.get();
    void* pKept = pMemManager->NewMem(16);
    void* pBlock = pMemManager->NewMem(16);
    int foreign = 0;
    auto pHeapForeign = std::make_unique<char[]>(16);

    EXPECT_EQ(QVMemFree(0, nullptr), 0);
    EXPECT_EQ(QVMemFree(0, &foreign), 0);
    EXPECT_EQ(QVMemFree(0, pHeapForeign.get()), 0);
    EXPECT_EQ(pMemManager->GetUsedCount(), 2u);

    EXPECT_EQ(QVMemFree(0, pBlock), 0);
    EXPECT_EQ(pMemManager->GetUsedCount(), 1u);
    EXPECT_EQ(QVMemFree(0, pBlock), 0); // a second release must not free again
    EXPECT_EQ(pMemManager->GetUsedCount(), 1u);
    EXPECT_EQ(pMemManager->SlotOf(pKept), 0);

    // Cleared before the unique_ptr destroys the table at the end of the test, so the global never
    // points to a dead table. pKept is still in the table and is released with it.
    pMemManager = nullptr;
    EXPECT_EQ(QVMemFree(0, pKept), 0); // no table: nothing happens
}

// Each thread holds at most five blocks and frees them all before the next round. A slot given out
// twice or a lost release would show in the final count.
TEST(MemoryTable, ConcurrentCallersKeepTheTableConsistent)
{
    CLLDMemoryManager table;
    auto body = [](void* p) -> void* {
        CLLDMemoryManager* pTable = static_cast<CLLDMemoryManager*>(p);
        std::vector<void*> held;
        for (int round = 0; round < 200; ++round) {
            for (int i = 0; i < 5; ++i) held.push_back(pTable->NewMem(24));
            for (void* pBlock : held) pTable->DeleteMem(pBlock);
            held.clear();
        }
        return nullptr;
    };
    QV_THREAD threads[4];
    for (QV_THREAD& h : threads) ASSERT_TRUE(CreateQvThread(&h, body, &table, nullptr));
    for (QV_THREAD& h : threads) WaitQvThread(h);
    EXPECT_EQ(table.GetUsedCount(), 0u);
    EXPECT_LE(table.GetCapacity(), 20u); // never more than 4 x 5 blocks in use at once
}
