// Fixed-size element pool: a record with its first nodes in one tracked block, and
// further chunks in tracked blocks of their own.
#include "imagelib/toolkit/node_pool.h"

#include "imagelib/toolkit/records.h"
#include "imagelib/toolkit/tracked_memory.h"

// Header in front of each element. All nodes of a pool, whichever block they lie in, form one
// list: nodes in use come first, and the free ones run from np->free to np->last. np->free is null
// when every node is in use.
struct ZRNode {
    ZRNode* prev;
    ZRNode* next;
};

// Header of an additional block; its nodes start directly behind it.
struct ZRNodeChunk {
    uint32_t count;
    ZRNodeChunk* next;
};

namespace {

// The element size is not rounded up, so it must itself be a multiple of the pointer alignment for
// the following nodes to stay aligned.
uint64_t NodeBytes(const ZRNodePool* np) { return sizeof(ZRNode) + uint64_t(np->elementSize); }

ZRNode* NodeAt(uint8_t* base, const ZRNodePool* np, uint32_t i)
{
    return reinterpret_cast<ZRNode*>(base + NodeBytes(np) * i);
}

void* ElementOf(ZRNode* n) { return reinterpret_cast<uint8_t*>(n) + sizeof(ZRNode); }
ZRNode* NodeOf(void* e) { return reinterpret_cast<ZRNode*>(static_cast<uint8_t*>(e) - sizeof(ZRNode)); }

// The pointer inside an element, linkOffset bytes from its start, that chains elements handed out
// together. An offset of -1 means that elements have no such pointer, so callers test for it
// first.
void*& LinkOf(const ZRNodePool* np, void* element)
{
    return *reinterpret_cast<void**>(static_cast<uint8_t*>(element) + np->linkOffset);
}

// Links count nodes at base in order and appends them after the last node.
void AppendNodes(ZRNodePool* np, uint8_t* base, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        ZRNode* n = NodeAt(base, np, i);
        n->prev = i ? NodeAt(base, np, i - 1) : np->last;
        n->next = i + 1 < count ? NodeAt(base, np, i + 1) : nullptr;
    }
    if (!count) return;
    ZRNode* head = NodeAt(base, np, 0);
    if (np->last) np->last->next = head;
    else np->first = head;
    np->last = NodeAt(base, np, count - 1);
    // If free nodes exist, the new ones simply extend their run at the end of the list; otherwise
    // the run starts here.
    if (!np->free) np->free = head;
}

bool SizeFits(uint32_t header, uint32_t count, uint64_t nodeBytes, uint32_t* total)
{
    uint64_t bytes = header + nodeBytes * count;
    if (bytes > 0xFFFFFFF0u) return false;
    *total = uint32_t(bytes);
    return true;
}

}  // namespace

// Returns null when the size does not fit or memory is refused. A count of 0 is allowed; such a
// pool gets its first nodes when zrNodePoolTake grows it.
ZRNodePool* zrNodePoolCreate(int32_t pool, uint32_t count, uint32_t elementSize, int32_t linkOffset)
{
    uint32_t total;
    if (!SizeFits(sizeof(ZRNodePool), count, sizeof(ZRNode) + uint64_t(elementSize), &total))
        return nullptr;
    auto* np = static_cast<ZRNodePool*>(ZR_ALLOC(pool, nullptr, total, kZrZeroFill, ZR_OWNER_THREAD));
    if (!np) return nullptr;
    np->capacity = count;
    np->elementSize = elementSize;
    np->linkOffset = linkOffset;
    np->pool = pool;
    // Relies on the zero fill: first, last and free must be null before the first nodes are
    // linked.
    AppendNodes(np, reinterpret_cast<uint8_t*>(np + 1), count);
    return np;
}

// Adds nodes in a separate block, so elements already handed out never move. The pool number must
// be the one given at creation, because zrNodePoolDestroy frees the chunks with that one.
int32_t zrNodePoolGrow(int32_t pool, ZRNodePool* np, uint32_t count)
{
    uint32_t total;
    if (!SizeFits(sizeof(ZRNodeChunk), count, NodeBytes(np), &total)) return ZR_ERR_NOMEM;
    auto* chunk = static_cast<ZRNodeChunk*>(ZR_ALLOC(pool, nullptr, total, kZrZeroFill, ZR_OWNER_THREAD));
    if (!chunk) return ZR_ERR_NOMEM;
    chunk->count = count;
    ZRNodeChunk** at = &np->chunks;
    while (*at) at = &(*at)->next;
    *at = chunk;
    np->capacity += count;
    AppendNodes(np, reinterpret_cast<uint8_t*>(chunk + 1), count);
    return ZR_SUCCESS;
}

// Hands out elements from the head of the free run, chained through their links, or a single one
// when there is no link, whatever was wanted. Apart from the link nothing is written, so a reused
// element still has its old contents.
void* zrNodePoolTake(int32_t pool, ZRNodePool* np, uint32_t wanted, uint32_t step, uint32_t* given)
{
    if (given) *given = 0;
    const uint32_t number = np->linkOffset == -1 ? 1 : wanted;
    if (number == 0) return nullptr;
    const uint32_t freeCount = np->capacity - uint32_t(np->used);
    if (freeCount < number) {
        // Grows by the step or by the shortage, whichever is larger. With 2 free and a step of 10,
        // wanting 5 adds 10 and wanting 20 adds 18.
        uint32_t growBy = number < step + freeCount ? step : number - freeCount;
        if (zrNodePoolGrow(pool, np, growBy) != ZR_SUCCESS) return nullptr;
    }
    np->used += int32_t(number);
    ZRNode* n = np->free;
    void* firstElement = ElementOf(n);
    if (np->linkOffset == -1) {
        np->free = n->next;
    } else {
        // Nodes are taken in list order, and the last link is set to null to end the chain.
        for (uint32_t i = 0; i < number; ++i, n = n->next)
            LinkOf(np, ElementOf(n)) = i + 1 < number ? ElementOf(n->next) : nullptr;
        np->free = uint32_t(np->used) == np->capacity ? nullptr : n;
    }
    if (given) *given = number;
    return firstElement;
}

// Gives back one element, the first count elements of a chain, or the whole chain for -1. They
// must be in use and come from this pool. The number is settled before any node moves, so an error
// leaves the pool unchanged.
int32_t zrNodePoolRelease(ZRNodePool* np, void* first, int32_t count, int32_t* released)
{
    int32_t number = 0;
    if (np->linkOffset == -1) {
        if (count != 1) return ZR_ERR_PARAM;
        number = first ? 1 : 0;
    } else if (count == -1) {
        for (void* e = first; e; e = LinkOf(np, e)) ++number;
    } else if (count > 0) {
        void* e = first;
        for (; e && number < count; e = LinkOf(np, e)) ++number;
        // A chain shorter than the count is refused as a whole.
        if (number < count) return ZR_ERR_PARAM;
    } else if (count < -1) {
        return ZR_ERR_PARAM;
    }
    void* e = first;
    for (int32_t i = 0; i < number; ++i) {
        void* nextElement = np->linkOffset == -1 ? nullptr : LinkOf(np, e);
        ZRNode* n = NodeOf(e);
        // A used node in last place means that no node is free, so it becomes the free run where
        // it stands. Other nodes are unlinked and moved behind the used ones; their next pointer
        // cannot be null.
        if (n != np->last) {
            n->next->prev = n->prev;
            if (n->prev) n->prev->next = n->next;
            else np->first = n->next;
            // The node goes in right behind the first free one, so np->free stays valid and only
            // last may need to follow.
            if (np->free) {
                n->prev = np->free;
                n->next = np->free->next;
                if (n->next) n->next->prev = n;
                else np->last = n;
                np->free->next = n;
            } else {
                // With no free run, the node moves to the end of the list and starts one.
                n->prev = np->last;
                n->next = nullptr;
                np->last->next = n;
                np->last = n;
                np->free = n;
            }
        } else {
            np->free = n;
        }
        e = nextElement;
    }
    np->used -= number;
    if (released) *released = number;
    return ZR_SUCCESS;
}

// Frees the chunks before the record, which also holds the first nodes; every element pointer of
// the pool is invalid afterwards. A null pool is accepted.
int32_t zrNodePoolDestroy(ZRNodePool* np)
{
    if (!np) return ZR_SUCCESS;
    ZRNodeChunk* chunk = np->chunks;
    np->chunks = nullptr;
    while (chunk) {
        // The link is read before the block that holds it is freed.
        ZRNodeChunk* next = chunk->next;
        TrackedFree(np->pool, chunk);
        chunk = next;
    }
    TrackedFree(np->pool, np);
    return ZR_SUCCESS;
}
