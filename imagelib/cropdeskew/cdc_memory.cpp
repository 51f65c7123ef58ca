// Allocation wrappers of the crop and deskew engine.
#include "imagelib/cropdeskew/cdc_memory.h"

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/helpers/allocation_watch.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/call_scope.h"

namespace {

int64_t gFailCountdown = 0;

bool InjectedFailure() { return gFailCountdown > 0 && --gFailCountdown == 0; }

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
    FreeMemoryInternal(block);
}
