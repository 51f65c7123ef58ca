// Allocation wrappers of the crop and deskew engine.
#include "imagelib/cropdeskew/cdc_memory.h"

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/helpers/allocation_watch.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/call_scope.h"

namespace {

int64_t gFailCountdown = 0;

bool InjectedFailure() { return gFailCountdown > 0 && --gFailCountdown == 0; }

struct Hold {
    bool open = false;
    int count = 0;
    void* blocks[kCdcHeldBlocksMax];
    bool setAside[kCdcHeldBlocksMax];

    int find(const void* block) const
    {
        for (int i = 0; i < count; ++i)
            if (blocks[i] == block) return i;
        return -1;
    }
};

Hold gHold;

}  // namespace

void* cdcAllocateRetryExt(void* block, uint64_t size) { return NoteAllocation(AllocateMemory(block, size, 0)); }

void cdcFailWorkAllocation(int64_t n) { gFailCountdown = n > 0 ? n : 0; }

int64_t cdcPendingWorkFailure() { return gFailCountdown; }

// The engine's own buffers live in its records from strip to strip until the engine
// resets them, after a failed call too: they are kept across calls.
void* cdcAllocateRetry(void* block, uint64_t size)
{
    void* p = NoteAllocation(InjectedFailure() ? nullptr : AllocateMemoryInternal(block, size, 0));
    KeepAcrossCalls(p);
    return p;
}

void* cdcAllocateZeroed(uint64_t size)
{
    void* p = NoteAllocation(InjectedFailure() ? nullptr : AllocateMemoryInternal(nullptr, size, kAllocZeroFill));
    KeepAcrossCalls(p);
    return p;
}

void cdcFreeBlock(void* block, const char* fieldName)
{
    if (!block) return;
    CDC_LOG(kCdcLogFree, "[%s:%d] %s In: Free memory-%s=%p\n", fieldName, block);
    const int held = gHold.open ? gHold.find(block) : -1;
    if (held >= 0)
        gHold.setAside[held] = true;
    else
        FreeMemoryInternal(block);
}

void cdcHoldBlocks(void* const* blocks, int count)
{
    gHold.open = true;
    gHold.count = 0;
    for (int i = 0; i < count && gHold.count < kCdcHeldBlocksMax; ++i) {
        if (!blocks[i] || gHold.find(blocks[i]) >= 0) continue;
        gHold.setAside[gHold.count] = false;
        gHold.blocks[gHold.count++] = blocks[i];
    }
}

bool cdcIsHeldBlock(const void* block) { return gHold.open && block && gHold.find(block) >= 0; }

void cdcEndHold(bool freeSetAside)
{
    if (!gHold.open) return;
    gHold.open = false;
    if (freeSetAside)
        for (int i = 0; i < gHold.count; ++i)
            if (gHold.setAside[i]) FreeMemoryInternal(gHold.blocks[i]);
    gHold.count = 0;
}
