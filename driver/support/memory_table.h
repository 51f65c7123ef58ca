// The process-wide table of records the driver hands out (abilities, NVM blocks, image
// information, device lists, tag data), so the caller can give each back with
// QVMemFree and the driver releases what the caller kept when it ends.
#pragma once

#include <cstddef>

#include "driver/support/qv_thread.h"
#include "qv/qv_types.h"

class CLLDMemoryManager {
public:
    CLLDMemoryManager();
    // Releases every block still in use.
    ~CLLDMemoryManager();
    CLLDMemoryManager(const CLLDMemoryManager&) = delete;
    CLLDMemoryManager& operator=(const CLLDMemoryManager&) = delete;

    // An uninitialised block of dwSize bytes, or null (table unchanged) when the slot
    // array cannot grow or the block cannot be allocated. Callers turn null into -MOKU_ALLOCATE_MEMORY_FAILED.
    void* NewMem(DWORD dwSize);
    // Releases a block the table gave out; null and foreign blocks are ignored.
    void DeleteMem(void* pBlock);

    DWORD GetCapacity();
    DWORD GetUsedCount();
    // Index of the slot holding the block, or -1.
    long SlotOf(const void* pBlock);

private:
    struct Slot {
        DWORD dwInUse;
        void* pBlock;
    };
    QV_MUTEX mtxTable;
    Slot* pSlots;
    DWORD dwCapacity;
    DWORD dwUsed;
};

extern CLLDMemoryManager* pMemManager;

// Exported: returns a record to the table. Always 0.
extern "C" long QVMemFree(DWORD callerId, void* block);
