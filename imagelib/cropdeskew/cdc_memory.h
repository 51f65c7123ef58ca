// The engine's allocation wrappers and its release of owned buffers. A failed request of
// a wrapper is noted for the allocation watch (imagelib/helpers/allocation_watch.h).
#pragma once
#include <cstdint>

// The library allocator (output images a caller receives come from here).
void* cdcAllocateRetryExt(void* block, uint64_t size);
// The default system allocator (the engine's own work buffers).
void* cdcAllocateRetry(void* block, uint64_t size);
// A new work buffer that is all zero; fresh pages from the system need no clearing.
void* cdcAllocateZeroed(uint64_t size);

// Fault injection for the engine's work buffers: the n-th cdcAllocateRetry request from
// now on (1 = the next one) fails as if memory ran out; 0 switches it off.
void cdcFailWorkAllocation(int64_t n);
// Requests left before the injected failure; 0 once it happened or when switched off.
int64_t cdcPendingWorkFailure();

// Frees an owned engine buffer, logging it under its field name, and nulls the pointer.
void cdcFreeBlock(void* block, const char* fieldName);
template <typename T>
void cdcFree(T*& block, const char* fieldName)
{
    cdcFreeBlock(block, fieldName);
    block = nullptr;
}

// A work buffer of cdcAllocateRetry, released with its log name when it goes.
template <typename T>
struct CdcWorkBuffer {
    T* p = nullptr;
    const char* name;
    explicit CdcWorkBuffer(const char* logName) : name(logName) {}
    CdcWorkBuffer(const CdcWorkBuffer&) = delete;
    CdcWorkBuffer& operator=(const CdcWorkBuffer&) = delete;
    bool allocate(uint64_t count)
    {
        p = static_cast<T*>(cdcAllocateRetry(nullptr, count * sizeof(T)));
        return p != nullptr;
    }
    ~CdcWorkBuffer() { cdcFree(p, name); }
};
