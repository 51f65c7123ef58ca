// Allocation wrappers of the crop and deskew engine.
#include "imagelib/cropdeskew/cdc_memory.h"

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/helpers/allocation_watch.h"
#include "imagelib/services/allocator.h"

namespace {

int64_t gFailCountdown = 0;

bool InjectedFailure() { return gFailCountdown > 0 && --gFailCountdown == 0; }

}  // namespace

void* cdcAllocateRetryExt(void* block, uint64_t size) { return NoteAllocation(AllocateMemory(block, size, 0)); }

void cdcFailWorkAllocation(int64_t n) { gFailCountdown = n > 0 ? n : 0; }

int64_t cdcPendingWorkFailure() { return gFailCountdown; }

void* cdcAllocateRetry(void* block, uint64_t size)
{
    return NoteAllocation(InjectedFailure() ? nullptr : AllocateMemoryInternal(block, size, 0));
}

void* cdcAllocateZeroed(uint64_t size)
{
    return NoteAllocation(InjectedFailure() ? nullptr : AllocateMemoryInternal(nullptr, size, kAllocZeroFill));
}

void cdcFreeBlock(void* block, const char* fieldName)
{
    if (!block) return;
    CDC_LOG(kCdcLogFree, "[%s:%d] %s In: Free memory-%s=%p\n", fieldName, block);
    FreeMemoryInternal(block);
}
