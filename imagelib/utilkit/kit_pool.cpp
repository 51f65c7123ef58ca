// Block pool of the kit's contour records: space comes back a whole block at a time.
#include "imagelib/services/allocator.h"
#include "imagelib/utilkit/kit_contours.h"

namespace {

// Hands out memory from a linked list of blocks by advancing a fill mark, and takes it back by
// counting live allocations per block. Requests try the newest block, then the older ones, and
// only then add a block, which becomes the newest. The structures have no locking, and ikPoolInit
// has to run before anything else touches a pool.
ikPoolBlock* NewBlock(int size)
{
    auto* block = static_cast<ikPoolBlock*>(AllocateMemory(nullptr, sizeof(ikPoolBlock), kAllocZeroFill));
    if (!block) return nullptr;
    block->data = static_cast<uint8_t*>(AllocateMemory(nullptr, uint64_t(size > 0 ? size : 1), 0));
    if (!block->data) {
        FreeMemory(block);
        return nullptr;
    }
    block->size = size;
    return block;
}

void Link(ikPool* pool, ikPoolBlock* block)
{
    if (pool->last) pool->last->next = block;
    else pool->first = block;
    pool->last = block;
}

// A request fits only when it leaves at least one byte of the block unused.
void* Carve(ikPoolBlock* b, int size)
{
    // The sum is 64-bit so that a large size cannot wrap. With 60 of 100 bytes used, 39 more fit
    // but 40 do not.
    if (!b || !b->data || int64_t(b->used) + size >= b->size) return nullptr;
    void* p = b->data + b->used;
    b->used += size;
    ++b->allocations;
    return p;
}

}  // namespace

void* ikPoolAlloc(ikPool* pool, int size)
{
    if (void* p = Carve(pool->last, size)) return p;
    for (ikPoolBlock* b = pool->first; b && b != pool->last; b = b->next)
        if (void* p = Carve(b, size)) return p;
    // An oversized request gets a block of exactly its own size, filled directly because Carve
    // would refuse it.
    ikPoolBlock* block = NewBlock(size > pool->blockSize ? size : pool->blockSize);
    if (!block) return nullptr;
    block->used = size;
    block->allocations = 1;
    Link(pool, block);
    return block->data;
}

int ikPoolAddBlock(ikPool* pool, int size)
{
    ikPoolBlock* block = NewBlock(size);
    if (!block) return -4001;
    Link(pool, block);
    return 0;
}

// The pool's own pointers stay as they were, so ikPoolInit must precede further use.
void ikPoolFree(ikPool* pool)
{
    for (ikPoolBlock* b = pool->first; b;) {
        ikPoolBlock* next = b->next;
        FreeMemory(b->data);
        FreeMemory(b);
        b = next;
    }
}

void ikPoolInit(ikPool* pool, int blockSize)
{
    pool->first = pool->last = nullptr;
    pool->blockSize = blockSize > 0 ? blockSize : 0x1900000;
}

// Keeps the blocks for reuse; every address handed out before may be handed out again.
void ikPoolReset(ikPool* pool)
{
    for (ikPoolBlock* b = pool->first; b; b = b->next) {
        b->used = b->allocations = 0;
        if (!b->data) b->size = 0;
    }
}

void ikPoolRelease(ikPool* pool, const void* address)
{
    if (!address) return;
    const auto* a = static_cast<const uint8_t*>(address);
    for (ikPoolBlock* b = pool->first; b; b = b->next) {
        if (b->allocations <= 0 || !b->data) continue;
        if (a >= b->data && a < b->data + b->used) {
            // A single release frees no bytes until the block's last allocation goes. An address
            // outside the used ranges is ignored.
            if (--b->allocations == 0) b->used = 0;
            return;
        }
    }
}
