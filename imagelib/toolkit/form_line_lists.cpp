// Chunked lists and chains of form-line removal.
#include "imagelib/toolkit/form_line_lists.h"

#include <cstring>
#include <type_traits>

#include "imagelib/services/allocator.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// Provides one chunked list implementation for lines, spans and nested records, plus the chains of
// line groups and group tables built on it. A list starts in the elements embedded in its own
// header and adds chunks when they are full, while first, last and next link the used elements
// across chunks. Each list must be initialised before an append, which otherwise fails with a
// state error. The owner tag and storage kind set at initialisation decide how later chunks are
// allocated.
template <typename L>
void ListInit(L* list, ZROwnerTag tag, uint32_t kind)
{
    std::memset(static_cast<void*>(list), 0, sizeof(L));
    // The list points into itself from here on, so a bytewise copy of it would still use the
    // original's elements.
    list->firstChunk.elements = list->embedded;
    list->firstChunk.capacity = L::kEmbedded;
    list->current = &list->firstChunk;
    list->ready = 1;
    list->pOwnerTag = tag;
    list->iStorageKind = kind;
}

void* TakeZeroed(int32_t pool, uint32_t kind, ZROwnerTag tag, uint64_t bytes)
{
    // Only tracked blocks carry the owner tag; plain ones are not released with the owner's
    // blocks.
    if (kind == ZR_STORAGE_TRACKED) return ZR_ALLOC(pool, nullptr, uint32_t(bytes), kZrZeroFill, tag);
    return AllocateMemory(nullptr, bytes, kZrZeroFill);
}

template <typename L>
auto ListAppend(int32_t pool, L* list, int32_t mode, int32_t chunkSize, int32_t* result)
    -> decltype(list->first)
{
    using Chunk = typename L::Chunk;
    using E = std::remove_pointer_t<decltype(list->first)>;
    int32_t local = 0;
    int32_t* rc = result ? result : &local;
    if (list->ready != 1) {
        *rc = ZR_ERR_STATE;
        return nullptr;
    }
    // After a reset, chunks behind the current one are empty but still linked; they are used up
    // before a new one is allocated.
    Chunk* c = list->current;
    while (c->used >= c->capacity && c->next) c = c->next;
    if (c->used >= c->capacity) {
        const int32_t size = mode == 2 ? L::kEmbedded : chunkSize;
        if (size <= 0) {
            *rc = ZR_ERR_PARAM;
            return nullptr;
        }
        if (list->iStorageKind != ZR_STORAGE_TRACKED && list->iStorageKind != ZR_STORAGE_PLAIN) {
            *rc = ZR_ERR_RANGE;
            return nullptr;
        }
        const uint64_t bytes = uint64_t(size) * sizeof(E);
        // The size limit is tested before the header is allocated, so an oversized request takes
        // no memory.
        auto* chunk = bytes > 0x7FFFFFFF ? nullptr
                      : static_cast<Chunk*>(TakeZeroed(pool, list->iStorageKind, list->pOwnerTag, sizeof(Chunk)));
        E* elements = chunk ? static_cast<E*>(TakeZeroed(pool, list->iStorageKind, list->pOwnerTag, bytes))
                            : nullptr;
        if (!elements) {
            // A header without elements is never linked, so the chain stays whole.
            *rc = ZR_ERR_NOMEM;
            return nullptr;
        }
        for (int32_t i = 0; i + 1 < size; ++i) elements[i].next = &elements[i + 1];
        chunk->elements = elements;
        chunk->capacity = size;
        c->next = chunk;
        c = chunk;
    }
    // Reached only once a slot is certain, so a failed append leaves count, last and current as
    // they were.
    list->current = c;
    // Only next is cleared here. A slot reused after a reset keeps its old fields, so the caller
    // must fill in every one it relies on.
    E* e = &c->elements[c->used++];
    e->next = nullptr;
    if (list->last) list->last->next = e;
    else list->first = e;
    list->last = e;
    ++list->count;
    *rc = ZR_SUCCESS;
    return e;
}

}  // namespace

void flrLineListInit(FLRLineList* list, ZROwnerTag tag, uint32_t kind) { ListInit(list, tag, kind); }
void flrSpanListInit(FLRSpanList* list, ZROwnerTag tag, uint32_t kind) { ListInit(list, tag, kind); }

FLRLine* flrLineListAppend(int32_t pool, FLRLineList* list, int32_t mode, int32_t chunkSize,
                           int32_t* result)
{
    return ListAppend(pool, list, mode, chunkSize, result);
}

FLRLine* flrGroupAppendLine(FLRLineGroup* group, int32_t mode, int32_t chunkSize, int32_t* result)
{
    return ListAppend(kFlrPool, static_cast<FLRLineList*>(group), mode, chunkSize, result);
}

FLRSpan* flrSpanListAppend(FLRSpanList* list, int32_t mode, int32_t chunkSize, int32_t* result)
{
    return ListAppend(kFlrPool, list, mode, chunkSize, result);
}

void flrInitNestedRecord(FLRNestedRecord* record, ZROwnerTag tag, uint32_t kind)
{
    // Must come before the loop: it zeroes the whole record, embedded entries included, and would
    // wipe lists already set up.
    ListInit(record, tag, kind);
    for (FLRNestedEntry& entry : record->embedded) flrLineListInit(&entry.list, tag, kind);
}

void flrInitNestedStore(FLRNestedStore* store, ZROwnerTag tag, uint32_t kind)
{
    ListInit(store, tag, kind);
    for (FLRNestedRecord& record : store->embedded) flrInitNestedRecord(&record, tag, kind);
}

// A record from a later chunk needs flrInitNestedRecord before its lists are used. Do that before
// the next append, because initialising also clears the record's next link.
FLRNestedRecord* flrNestedStoreAppend(FLRNestedStore* store, int32_t mode, int32_t chunkSize, int32_t* result)
{
    return ListAppend(kFlrPool, store, mode, chunkSize, result);
}

ZRResult flrAppendGroup(FLRChain* chain)
{
    // The group itself is always tracked; the chain's storage kind applies only to the chunks its
    // list adds later.
    auto* group = static_cast<FLRLineGroup*>(
        ZR_ALLOC(kFlrPool, nullptr, sizeof(FLRLineGroup), kZrZeroFill, chain->pOwnerTag));
    if (!group) return ZR_ERR_NOMEM;
    flrLineListInit(group, chain->pOwnerTag, chain->iStorageKind);
    group->pNextGroup = nullptr;
    if (chain->tail) static_cast<FLRLineGroup*>(chain->tail)->pNextGroup = group;
    else chain->head = group;
    chain->tail = group;
    return ZR_SUCCESS;
}

// The group is only taken out of the chain, not freed. A group that is not in the chain gives
// ZR_ERR_RANGE and changes nothing.
ZRResult flrUnlinkGroup(FLRChain* chain, FLRLineGroup* group)
{
    FLRLineGroup* prev = nullptr;
    auto* g = static_cast<FLRLineGroup*>(chain->head);
    while (g && g != group) {
        prev = g;
        g = g->pNextGroup;
    }
    if (!g) return ZR_ERR_RANGE;
    if (prev) prev->pNextGroup = g->pNextGroup;
    else chain->head = g->pNextGroup;
    // Removing the only group sets tail to null along with head, so the next append starts the
    // chain afresh.
    if (chain->tail == g) chain->tail = prev;
    g->pNextGroup = nullptr;
    return ZR_SUCCESS;
}

ZRResult flrGroupMergeLines(FLRLineGroup* target, const FLRLineGroup* source)
{
    // The count bounds the walk: merging a group into itself copies its lines once.
    const int32_t n = source->count;
    const FLRLine* line = source->first;
    for (int32_t i = 0; i < n && line; ++i, line = line->next) {
        int32_t rc = 0;
        FLRLine* copy = flrGroupAppendLine(target, 2, 0, &rc);
        if (!copy) return rc;
        // The assignment below also copies the source's next, which would lead the target list
        // into the source's elements. If an append fails midway, the lines copied so far remain.
        FLRLine* const keep = copy->next;
        *copy = *line;
        copy->next = keep;
    }
    return ZR_SUCCESS;
}

void flrResetLineGroup(FLRLineGroup* group)
{
    group->first = group->last = nullptr;
    group->count = 0;
    // Chunks are kept for reuse, so refilling the group to its earlier size allocates nothing.
    for (FLRLineList::Chunk* c = &group->firstChunk; c; c = c->next) c->used = 0;
    group->current = &group->firstChunk;
    // Unlink the group first if it is still in a chain, or the groups behind it are cut off.
    group->pNextGroup = nullptr;
}

FLRGroupTable* flrAppendGroupTable(FLRChain* chain)
{
    auto* table = static_cast<FLRGroupTable*>(
        TakeZeroed(kFlrPool, chain->iStorageKind, chain->pOwnerTag, sizeof(FLRGroupTable)));
    if (!table) return nullptr;
    flrSpanListInit(&table->sDenseRuns, chain->pOwnerTag, ZR_STORAGE_TRACKED);
    zrBufSetOwner(&table->zr_s_Shift, chain->pOwnerTag, chain->iStorageKind);
    if (chain->tail) static_cast<FLRGroupTable*>(chain->tail)->next = table;
    else chain->head = table;
    chain->tail = table;
    return table;
}

// Returns null for a count of 0 or less as well as on failure, and in both cases the old lines are
// freed and the table is left empty. Only an unknown kind leaves the table untouched. kind must be
// the one the lines were allocated with, since it also selects how they are freed. Pointers into
// the old array must not be kept across the call.
FLRLine* flrGroupTableResize(FLRGroupTable* table, int32_t count, ZROwnerTag tag, uint32_t kind)
{
    if (kind != ZR_STORAGE_TRACKED && kind != ZR_STORAGE_PLAIN) return nullptr;
    const uint64_t bytes = count > 0 ? uint64_t(count) * sizeof(FLRLine) : 0;
    void* grown = nullptr;
    if (count > 0 && bytes <= 0x7FFFFFFF)
        grown = kind == ZR_STORAGE_TRACKED
                    ? ZR_ALLOC(kFlrPool, table->pLines, uint32_t(bytes), kZrZeroFill, tag)
                    : AllocateMemory(table->pLines, bytes, kZrZeroFill);
    if (!grown) {
        if (table->pLines) {
            if (kind == ZR_STORAGE_TRACKED) TrackedFree(kFlrPool, table->pLines);
            else FreeMemory(table->pLines);
        }
        table->pLines = nullptr;
        table->iNumOfLines = 0;
        return nullptr;
    }
    table->pLines = static_cast<FLRLine*>(grown);
    table->iNumOfLines = count;
    return table->pLines;
}
