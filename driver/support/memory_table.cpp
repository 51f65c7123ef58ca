// CLLDMemoryManager: a first-fit slot array under one lock. It grows by ten slots when
// full and never shrinks.
#include "driver/support/memory_table.h"

#include <cstdlib>
#include <cstring>

#include "driver/support/debug_log.h"

namespace {
const DWORD kGrowSlots = 10;
}

CLLDMemoryManager* pMemManager = nullptr;

CLLDMemoryManager::CLLDMemoryManager() : pSlots(nullptr), dwCapacity(0), dwUsed(0)
{
    CreateQvMutex(&mtxTable);
}

CLLDMemoryManager::~CLLDMemoryManager()
{
    for (DWORD i = 0; i < dwCapacity; ++i) {
        if (pSlots[i].dwInUse) std::free(pSlots[i].pBlock);
    }
    std::free(pSlots);
    DestroyQvMutex(&mtxTable);
}

void* CLLDMemoryManager::NewMem(DWORD dwSize)
{
    // malloc(0) may answer null; a zero-size request still gets a block of its own.
    void* pBlock = std::malloc(dwSize ? dwSize : 1);
    if (!pBlock) return nullptr;
    QvLock lock(&mtxTable);
    if (!lock.Held()) {
        std::free(pBlock);
        return nullptr;
    }
    if (dwUsed == dwCapacity) {
        Slot* pGrown = nullptr;
        if (dwCapacity <= 0xFFFFFFFFu - kGrowSlots) {
            pGrown = static_cast<Slot*>(std::calloc(dwCapacity + kGrowSlots, sizeof(Slot)));
        }
        if (!pGrown) {
            lock.Unlock();
            std::free(pBlock);
            return nullptr;
        }
        if (dwCapacity) std::memcpy(pGrown, pSlots, dwCapacity * sizeof(Slot));
        std::free(pSlots);
        pSlots = pGrown;
        dwCapacity += kGrowSlots;
    }
    DWORD i = 0;
    while (pSlots[i].dwInUse) ++i; // dwUsed < dwCapacity, so a free slot exists
    pSlots[i].pBlock = pBlock;
    pSlots[i].dwInUse = 1;
    ++dwUsed;
    return pBlock;
}

void CLLDMemoryManager::DeleteMem(void* pBlock)
{
    if (!pBlock) return;
    // A block the table cannot be searched for stays allocated rather than freed twice.
    QvLock lock(&mtxTable);
    if (!lock.Held()) return;
    for (DWORD i = 0; i < dwCapacity; ++i) {
        if (pSlots[i].dwInUse && pSlots[i].pBlock == pBlock) {
            std::free(pBlock);
            pSlots[i].pBlock = nullptr;
            pSlots[i].dwInUse = 0;
            --dwUsed;
            break;
        }
    }
}

// 0 when the lock cannot be taken.
DWORD CLLDMemoryManager::GetCapacity()
{
    QvLock lock(&mtxTable);
    return lock.Held() ? dwCapacity : 0;
}

DWORD CLLDMemoryManager::GetUsedCount()
{
    QvLock lock(&mtxTable);
    return lock.Held() ? dwUsed : 0;
}

long CLLDMemoryManager::SlotOf(const void* pBlock)
{
    long lSlot = -1;
    QvLock lock(&mtxTable);
    for (DWORD i = 0; lock.Held() && i < dwCapacity && pBlock; ++i) {
        if (pSlots[i].dwInUse && pSlots[i].pBlock == pBlock) {
            lSlot = static_cast<long>(i);
            break;
        }
    }
    return lSlot;
}

extern "C" long QVMemFree(DWORD /*callerId*/, void* block)
{
    DbgPrintf(1, "=> QVMemFree");
    if (pMemManager) pMemManager->DeleteMem(block);
    DbgPrintf(1, "<= QVMemFree ret=%d", 0);
    return 0;
}
