// The engine's two allocation wrappers and its release of owned buffers.
#pragma once
#include <cstdint>

// The library allocator (output images a caller receives come from here).
void* cdcAllocateRetryExt(void* block, uint64_t size);
// The default system allocator (the engine's own work buffers).
void* cdcAllocateRetry(void* block, uint64_t size);

// Frees an owned engine buffer, logging it under its field name, and nulls the pointer.
void cdcFreeBlock(void* block, const char* fieldName);
template <typename T>
void cdcFree(T*& block, const char* fieldName)
{
    cdcFreeBlock(block, fieldName);
    block = nullptr;
}
