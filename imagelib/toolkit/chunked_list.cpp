// Chunk chain of ZRList.
#include "imagelib/toolkit/chunked_list.h"

#include <cstring>

#include "imagelib/services/allocator.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// The kind picks the allocator and ReleaseBlock makes the same choice, so a list must keep its
// kind for as long as it owns chunks. Both branches ask for zeroed memory, and AddChunk relies on
// that for capacity, used and next.
void* TakeBlock(int32_t pool, const ZRList* list, uint32_t bytes)
{
    if (list->iStorageKind == ZR_STORAGE_TRACKED)
        return ZR_ALLOC(pool, nullptr, bytes, kZrZeroFill, list->pOwnerTag);
    return AllocateMemory(nullptr, bytes, kZrZeroFill);
}

void ReleaseBlock(const ZRList* list, void* block)
{
    // A chunk whose element array could not be allocated stays in the chain with NULL elements.
    if (!block) return;
    if (list->iStorageKind == ZR_STORAGE_TRACKED) TrackedFree(list->pool, block);
    else FreeMemory(block);
}

// A new chunk at the end of the chain; NULL with *status set when it cannot be made.
ZRListChunk* AddChunk(int32_t pool, ZRList* list, int32_t growthMode, int32_t chunkSize, int32_t* status)
{
    const int32_t size = growthMode == 2 ? kZrListEmbedded : chunkSize;
    if (size <= 0) {
        *status = ZR_ERR_PARAM;
        return nullptr;
    }
    if (list->iStorageKind != ZR_STORAGE_TRACKED && list->iStorageKind != ZR_STORAGE_PLAIN) {
        *status = ZR_ERR_RANGE;
        return nullptr;
    }
    // Sized in 64 bits, as the product can pass 32: with 16-byte elements a chunkSize of 134217728
    // gives 2147483648 bytes and is refused.
    const uint64_t arrayBytes = uint64_t(size) * sizeof(ZRListElement);
    if (arrayBytes > 0x7FFFFFFF) {
        *status = ZR_ERR_NOMEM;
        return nullptr;
    }
    list->pool = pool;
    auto* chunk = static_cast<ZRListChunk*>(TakeBlock(pool, list, sizeof(ZRListChunk)));
    if (!chunk) {
        *status = ZR_ERR_NOMEM;
        return nullptr;
    }
    ZRListChunk* last = list->current;
    while (last->next) last = last->next;
    // Linked before its elements exist, so zrListFreeChunks finds it even when the next allocation
    // fails; its capacity is then 0 and append steps past it as full.
    last->next = chunk;
    list->current = chunk;
    chunk->elements = static_cast<ZRListElement*>(TakeBlock(pool, list, uint32_t(arrayBytes)));
    if (!chunk->elements) {
        *status = ZR_ERR_NOMEM;  // the empty chunk stays; the next append adds another
        return nullptr;
    }
    chunk->capacity = size;
    return chunk;
}

}  // namespace

void zrListInit(ZRList* list, ZROwnerTag tag, uint32_t kind)
{
    std::memset(list, 0, sizeof(*list));
    // The first chunk points at the array inside the record itself, so a byte copy of the list
    // would still point into the original.
    list->firstChunk.elements = list->embedded;
    list->firstChunk.capacity = kZrListEmbedded;
    list->ready = 1;
    list->pOwnerTag = tag;
    list->iStorageKind = kind;
    list->current = &list->firstChunk;
}

void zrListReset(ZRList* list)
{
    list->head = list->tail = nullptr;
    list->count = 0;
    list->ready = 1;
    for (ZRListChunk* c = &list->firstChunk; c; c = c->next) {
        if (c->elements) std::memset(c->elements, 0, sizeof(ZRListElement) * size_t(c->capacity));
        c->used = 0;
    }
    // Back to the embedded chunk; the later ones keep their memory and append reaches them again
    // through next.
    list->current = &list->firstChunk;
}

ZRListElement* zrListAppend(int32_t pool, ZRList* list, int32_t growthMode, int32_t chunkSize,
                            int32_t* status)
{
    int32_t local = ZR_SUCCESS;
    int32_t* st = status ? status : &local;
    if (list->ready != 1) {
        *st = ZR_ERR_STATE;
        return nullptr;
    }
    // Full chunks are skipped first, so after a reset the eleventh element goes into a chunk kept
    // from the last filling and nothing is allocated.
    ZRListChunk* c = list->current;
    while (c->used >= c->capacity && c->next) c = c->next;
    if (c->used >= c->capacity) {
        c = AddChunk(pool, list, growthMode, chunkSize, st);
        if (!c) return nullptr;
    }
    list->current = c;
    ZRListElement* e = &c->elements[c->used++];
    e->iFirst = e->iLast = 0;
    e->next = nullptr;
    if (list->tail) list->tail->next = e;
    else list->head = e;
    list->tail = e;
    ++list->count;
    *st = ZR_SUCCESS;
    return e;
}

ZRListElement* zrListAppend2(int32_t pool, ZRList* list, int32_t growthMode, int32_t chunkSize,
                             int32_t* status)
{
    return zrListAppend(pool, list, growthMode, chunkSize, status);
}

void zrListFreeChunks(ZRList* list)
{
    ZRListChunk* c = list->firstChunk.next;
    // Unhooked first, so that the final reset walks the embedded chunk alone.
    list->firstChunk.next = nullptr;
    while (c) {
        ZRListChunk* next = c->next;
        ReleaseBlock(list, c->elements);
        ReleaseBlock(list, c);
        c = next;
    }
    // Elements of the released chunks may no longer be reached from head or tail.
    zrListReset(list);
}

void zrListReinit(ZRList* list, ZROwnerTag tag, uint32_t kind)
{
    // Must run before the init, which wipes the chain, the kind and the pool that the release
    // depends on.
    zrListFreeChunks(list);
    zrListInit(list, tag, kind);
}
