// Tracked memory: every block is recorded under a pool, the calling thread and an owner
// tag, so an operation frees all its scratch with one FreeOwnerBlocks on every exit.
// Blocks come from AllocateMemory (the application's functions when installed); the
// bookkeeping entries from AllocateMemoryInternal. No lock: the lists are per thread,
// and the library's callers serialise the calls that change a pool's thread list.
#pragma once

#include <cstdint>

#include "imagelib/helpers/allocation_watch.h"
#include "imagelib/toolkit/records.h"

constexpr uint16_t kZrZeroFill = 0x40;

// old NULL: a new block of size bytes listed under tag; otherwise old (a block of this
// pool, thread and tag) grown, keeping its place in its owner's list. Tag 2 passes the
// request straight to AllocateMemory. NULL on failure or for a pool outside 0..2; a
// failed growth leaves the old block allocated and listed.
void* TrackedAlloc(int32_t pool, void* old, uint32_t size, uint16_t flags, ZROwnerTag tag,
                   int32_t line, const char* file);
// A failed request is noted for the allocation watch.
#define ZR_ALLOC(pool, old, size, flags, tag) \
    NoteAllocation(TrackedAlloc(pool, old, size, flags, tag, __LINE__, __FILE__))

// Frees one block of the calling thread in the pool; anything else is left alone. 0.
int32_t TrackedFree(int32_t pool, void* block);

// Tag 0: every block of the pool; tag 1: every block of the calling thread in the pool;
// another tag: that owner's blocks of the calling thread. 0.
int32_t zrFreeOwner(int32_t pool, ZROwnerTag tag);

// zrFreeOwner(pool, tag), then result.
int32_t FreeOwnerBlocks(int32_t pool, int32_t result, ZROwnerTag tag);

// Empties the three pools, every thread's blocks included. Only while no toolkit
// operation runs (the library's termination).
int32_t FreeAllPools();

// malloc_usable_size of a heap block, as int32.
int32_t zrUsableSize(void* block);
