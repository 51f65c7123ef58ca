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
// A block of an open hold is only set aside (below).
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

// A hold on the blocks the engine owns when a call starts: while it is open, a block it
// names that the engine lets go is set aside instead of freed, so that the state before
// the call can be put back as it was (the engine writes no block it kept from an earlier
// call; it replaces it). Holds nest (an inner call's hold ends before its caller's), each
// of at most kCdcHeldBlocksMax blocks; NULLs are passed over.
constexpr int kCdcHeldBlocksMax = 64;
constexpr int kCdcHoldDepthMax = 4;
void cdcHoldBlocks(void* const* blocks, int count);
// Whether an open hold names the block.
bool cdcIsHeldBlock(const void* block);
// Closes the innermost hold: the blocks set aside are freed (the call kept its changes)
// unless an outer hold names them, or left as they are (the state before the call, which
// names them, is put back).
void cdcEndHold(bool freeSetAside);
