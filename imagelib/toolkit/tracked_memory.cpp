// Per pool: a list of thread entries, each with a list of owner entries, each with a
// chain of blocks linked through a header stored in front of the caller's bytes. The
// lists own their blocks and entries, which the export calls therefore keep; a failed
// call takes its own blocks out of the lists here (FreeBlocksOfFailedCall).
#include "imagelib/toolkit/tracked_memory.h"

#include <malloc.h>
#include <pthread.h>

#include "imagelib/services/allocator.h"
#include "imagelib/services/call_scope.h"

namespace {

struct Block {
    Block* next;
    uint64_t call;  // the export call that allocated it
};

struct ZROwnerEntry {
    ZROwnerTag tag;
    Block* first;
    ZROwnerEntry* next;
};

struct ZRThreadEntry {
    pthread_t thread;
    ZROwnerEntry* owners;
    ZRThreadEntry* next;
};

ZRThreadEntry* g_pools[kZrPoolCount] = {};

constexpr uint32_t kLink = sizeof(Block);

bool ValidPool(int32_t pool) { return pool >= 0 && pool < kZrPoolCount; }

void* UserAddress(Block* b) { return reinterpret_cast<uint8_t*>(b) + kLink; }
Block* BlockOf(void* user) { return reinterpret_cast<Block*>(static_cast<uint8_t*>(user) - kLink); }

ZRThreadEntry* FindThread(int32_t pool)
{
    pthread_t self = pthread_self();
    for (ZRThreadEntry* t = g_pools[pool]; t; t = t->next)
        if (pthread_equal(t->thread, self)) return t;
    return nullptr;
}

ZROwnerEntry* FindOwner(ZRThreadEntry* t, ZROwnerTag tag)
{
    for (ZROwnerEntry* o = t->owners; o; o = o->next)
        if (o->tag == tag) return o;
    return nullptr;
}

// The owner entry of (calling thread, tag), created when missing; NULL when an entry
// cannot be allocated (a thread entry created on the way stays, empty).
ZROwnerEntry* OwnerFor(int32_t pool, ZROwnerTag tag)
{
    ZRThreadEntry* t = FindThread(pool);
    if (!t) {
        t = static_cast<ZRThreadEntry*>(AllocateMemoryInternal(nullptr, sizeof(ZRThreadEntry), kZrZeroFill));
        if (!t) return nullptr;
        KeepAcrossCalls(t);
        t->thread = pthread_self();
        t->next = g_pools[pool];
        g_pools[pool] = t;
    }
    ZROwnerEntry* o = FindOwner(t, tag);
    if (!o) {
        o = static_cast<ZROwnerEntry*>(AllocateMemoryInternal(nullptr, sizeof(ZROwnerEntry), kZrZeroFill));
        if (!o) return nullptr;
        KeepAcrossCalls(o);
        o->tag = tag;
        o->next = t->owners;
        t->owners = o;
    }
    return o;
}

void FreeBlocks(Block* b)
{
    while (b) {
        Block* next = b->next;
        FreeMemory(b);
        b = next;
    }
}

void FreeOwners(ZROwnerEntry* o)
{
    while (o) {
        ZROwnerEntry* next = o->next;
        FreeBlocks(o->first);
        FreeMemoryInternal(o);
        o = next;
    }
}

void FreeThreads(ZRThreadEntry* t)
{
    while (t) {
        ZRThreadEntry* next = t->next;
        FreeOwners(t->owners);
        FreeMemoryInternal(t);
        t = next;
    }
}

// Puts moved in old's place in its owner's list.
void Relist(ZROwnerEntry* o, Block* old, Block* moved)
{
    if (o->first == old) {
        o->first = moved;
        return;
    }
    for (Block* b = o->first; b; b = b->next)
        if (b->next == old) {
            b->next = moved;
            return;
        }
}

}  // namespace

void* TrackedAlloc(int32_t pool, void* old, uint32_t size, uint16_t flags, ZROwnerTag tag,
                   int32_t /*line*/, const char* /*file*/)
{
    if (tag == ZR_OWNER_UNTRACKED) return AllocateMemory(old, size, flags);
    if (!ValidPool(pool)) return nullptr;
    const uint64_t total = uint64_t(size) + kLink;
    if (!old) {
        Block* b = static_cast<Block*>(AllocateMemory(nullptr, total, flags));
        if (!b) return nullptr;
        ZROwnerEntry* o = OwnerFor(pool, tag);
        if (!o) {
            FreeMemory(b);
            return nullptr;
        }
        KeepAcrossCalls(b);
        b->next = o->first;
        b->call = CurrentCall();
        o->first = b;
        return UserAddress(b);
    }
    // A growing block must be one of this thread's blocks under tag; its owner entry
    // is found before the move, so nothing can fail once the old block is gone.
    ZRThreadEntry* t = FindThread(pool);
    ZROwnerEntry* o = t ? FindOwner(t, tag) : nullptr;
    if (!o) return nullptr;
    Block* oldBlock = BlockOf(old);
    const Block header = *oldBlock;
    Block* b = static_cast<Block*>(AllocateMemory(oldBlock, total, flags));
    if (!b) return nullptr;
    *b = header;  // zero fill clears the header too
    if (b != oldBlock) Relist(o, oldBlock, b);
    return UserAddress(b);
}

int32_t TrackedFree(int32_t pool, void* block)
{
    if (!ValidPool(pool) || !block) return 0;
    ZRThreadEntry* t = FindThread(pool);
    if (!t) return 0;
    Block* target = BlockOf(block);
    for (ZROwnerEntry* o = t->owners; o; o = o->next) {
        for (Block** at = &o->first; *at; at = &(*at)->next)
            if (*at == target) {
                *at = target->next;
                FreeMemory(target);
                return 0;
            }
    }
    return 0;
}

int32_t zrFreeOwner(int32_t pool, ZROwnerTag tag)
{
    if (!ValidPool(pool)) return 0;
    if (tag == ZR_OWNER_ALL) {
        ZRThreadEntry* all = g_pools[pool];
        g_pools[pool] = nullptr;
        FreeThreads(all);
        return 0;
    }
    ZRThreadEntry* t = FindThread(pool);
    if (!t) return 0;
    if (tag == ZR_OWNER_THREAD) {
        for (ZRThreadEntry** at = &g_pools[pool]; *at; at = &(*at)->next)
            if (*at == t) {
                *at = t->next;
                break;
            }
        FreeOwners(t->owners);
        FreeMemoryInternal(t);
        return 0;
    }
    for (ZROwnerEntry** at = &t->owners; *at; at = &(*at)->next)
        if ((*at)->tag == tag) {
            ZROwnerEntry* o = *at;
            *at = o->next;
            FreeBlocks(o->first);
            FreeMemoryInternal(o);
            return 0;
        }
    return 0;
}

int32_t FreeOwnerBlocks(int32_t pool, int32_t result, ZROwnerTag tag)
{
    int32_t freed = zrFreeOwner(pool, tag);
    return freed != 0 ? freed : result;
}

namespace {

// A failed export call's blocks of the thread, in owners that end with their operation:
// the thread's long-lived blocks stay.
void FreeBlocksOfFailedCall(uint64_t call)
{
    for (int32_t pool = 0; pool < kZrPoolCount; ++pool) {
        ZRThreadEntry* t = FindThread(pool);
        for (ZROwnerEntry* o = t ? t->owners : nullptr; o; o = o->next) {
            if (o->tag == ZR_OWNER_THREAD) continue;
            for (Block** at = &o->first; *at;) {
                Block* b = *at;
                if (b->call < call) {
                    at = &b->next;
                    continue;
                }
                *at = b->next;
                FreeMemory(b);
            }
        }
    }
}

[[maybe_unused]] const bool gHookAdded = (AddFailedCallHook(FreeBlocksOfFailedCall), true);

}  // namespace

int32_t FreeAllPools()
{
    for (int32_t pool = 0; pool < kZrPoolCount; ++pool) zrFreeOwner(pool, ZR_OWNER_ALL);
    return 0;
}

int32_t zrUsableSize(void* block) { return block ? int32_t(malloc_usable_size(block)) : 0; }
