// The codec's two allocator wrappers. Internal buffers (tables, segments, work areas,
// the finished stream of a job) use jpgAllocateRetry and go back with jpgFree; buffers
// handed to callers use jpgAllocateRetryExt and go back with FreeMemory. Sizes are
// 64-bit so that a request that does not fit is refused instead of wrapping.
#pragma once

#include "imagelib/services/allocator.h"

#include <cstdint>

inline void* jpgAllocateRetry(uint64_t size, uint64_t flags = 0)
{
    return AllocateMemoryInternal(nullptr, size, flags);
}

inline void* jpgAllocateRetryExt(uint64_t size, uint64_t flags = 0)
{
    return AllocateMemory(nullptr, size, flags);
}

inline void jpgFree(void* block)
{
    FreeMemoryInternal(block);
}
