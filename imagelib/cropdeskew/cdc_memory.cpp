// Allocation wrappers of the crop and deskew engine.
#include "imagelib/cropdeskew/cdc_memory.h"

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/interface/services/allocator.h"

void* cdcAllocateRetryExt(void* block, uint64_t size) { return AllocateMemory(block, size, 0); }

void* cdcAllocateRetry(void* block, uint64_t size) { return AllocateMemoryInternal(block, size, 0); }

void cdcFreeBlock(void* block, const char* fieldName)
{
    if (!block) return;
    CDC_LOG(kCdcLogFree, "[%s:%d] %s In: Free memory-%s=%p\n", fieldName, block);
    FreeMemoryInternal(block);
}
