// Allocation wrappers of the crop and deskew engine.
#include "imagelib/cropdeskew/cdc_memory.h"

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/helpers/allocation_watch.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/call_scope.h"

namespace {

int64_t gFailCountdown = 0;

bool InjectedFailure() { return gFailCountdown > 0 && --gFailCountdown == 0; }

struct HoldLevel {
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

// Holds nest: a call that keeps the engines' state (a JPEG crop page) runs exports that
// keep it again. A hold past the deepest level shares the innermost one and ends with it.
HoldLevel gHolds[kCdcHoldDepthMax];
int gDepth = 0;
int gSharedHolds = 0;

bool HeldBelow(const void* block, int depth)
{
    for (int d = 0; d < depth; ++d)
        if (gHolds[d].find(block) >= 0) return true;
    return false;
}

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
    bool held = false;
    for (int d = 0; d < gDepth; ++d) {
        const int i = gHolds[d].find(block);
        if (i < 0) continue;
        gHolds[d].setAside[i] = true;
        held = true;
    }
    if (!held) FreeMemoryInternal(block);
}

void cdcHoldBlocks(void* const* blocks, int count)
{
    if (gDepth == kCdcHoldDepthMax) {
        ++gSharedHolds;
        return;
    }
    HoldLevel& level = gHolds[gDepth++];
    level.count = 0;
    for (int i = 0; i < count && level.count < kCdcHeldBlocksMax; ++i) {
        if (!blocks[i] || level.find(blocks[i]) >= 0) continue;
        level.setAside[level.count] = false;
        level.blocks[level.count++] = blocks[i];
    }
}

bool cdcIsHeldBlock(const void* block) { return block && HeldBelow(block, gDepth); }

void cdcEndHold(bool freeSetAside)
{
    if (gDepth == 0) return;
    if (gSharedHolds > 0) {
        --gSharedHolds;
        return;
    }
    HoldLevel& level = gHolds[--gDepth];
    for (int i = 0; i < level.count; ++i) {
        void* block = level.blocks[i];
        if (freeSetAside) {
            // An outer hold still keeps what it names for its own put back.
            if (level.setAside[i] && !HeldBelow(block, gDepth)) FreeMemoryInternal(block);
            continue;
        }
        // The state put back names the block again.
        for (int d = 0; d < gDepth; ++d) {
            const int j = gHolds[d].find(block);
            if (j >= 0) gHolds[d].setAside[j] = false;
        }
    }
    level.count = 0;
}
