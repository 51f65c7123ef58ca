// The library allocator. Every buffer the library hands out or keeps comes from here and
// goes back through FreeMemory (exported, so callers release the library's output
// images). Four application functions can replace the system allocator; they are used
// only when all four are set, and a partial set makes the allocator refuse to work.
// With bit 29 of the debug word set, blocks are tracked for the memory statistics.
// Every live block is also kept in the block record (block_registry.h), which has its
// own lock; the rest takes no lock: the library's callers serialise their calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "veltro/lifecycle_exports.h"  // FreeMemory

constexpr uint64_t kAllocZeroFill = 0x40;  // the block is all zero on return

// Requests above this fail as if memory ran out (the usage statistics count in 32 bits).
constexpr uint64_t kAllocMaxSize = 0xFFFFFFFFull - 24;

using AppAllocFunc = void* (*)(size_t size);
using AppFreeFunc = void (*)(void* block);
using AppReallocFunc = void* (*)(void* block, size_t size);
using AppUsableSizeFunc = size_t (*)(void* block);

// block NULL: a new block of size bytes; otherwise the block grown to at least size
// bytes (kept when it is large enough). NULL when memory runs out, when the size does
// not fit, or with a partial set of application functions; a failed growth leaves the
// old block allocated.
void* AllocateMemory(void* block, uint64_t size, uint64_t flags);

// The same with the system allocator only (the default path of AllocateMemory).
void* AllocateMemoryInternal(void* block, uint64_t size, uint64_t flags);

// Releases a block of AllocateMemoryInternal; NULL is allowed. Returns NULL.
void* FreeMemoryInternal(void* block);

// Installs the application functions as given. Returns 1 when all four are set, else 0.
// Meant for a closed library (before the first InitializeLib or after the last
// TerminateLib); blocks must be released under the setting they were allocated with.
int SetAllocFunctions(AppAllocFunc alloc, AppFreeFunc release, AppReallocFunc realloc,
                      AppUsableSizeFunc usableSize);

// Usable size of a block under the current setting; 0 for NULL or a partial set.
size_t UsableMemorySize(void* block);

// Memory statistics (bit 29 of the debug word). A block is tracked with its size + 24.
void MemoryUsage_Add(void* oldBlock, void* newBlock, uint64_t size);
void MemoryUsage_Sub(void* block);
uint32_t MemoryUsage_Current();
uint32_t MemoryUsage_Max();
void MemoryUsage_Reset();
