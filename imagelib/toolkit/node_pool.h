// A pool of fixed-size elements on tracked memory (tag 1, the thread's long-lived
// blocks). All nodes form one doubly linked list: handed-out nodes first, then the free
// ones from the free node to the last. With a link offset, a take chains the handed-out
// elements through a pointer field at that offset.
#pragma once

#include <cstdint>

struct ZRNodeChunk;
struct ZRNode;

struct ZRNodePool {
    uint32_t capacity;
    int32_t used;
    uint32_t elementSize;
    int32_t linkOffset;  // -1: one element per take, not chained
    ZRNode* first;
    ZRNode* last;
    ZRNode* free;
    ZRNodeChunk* chunks;
    int32_t pool;        // the tracked pool its blocks live in
};

ZRNodePool* zrNodePoolCreate(int32_t pool, uint32_t count, uint32_t elementSize, int32_t linkOffset);
int32_t zrNodePoolGrow(int32_t pool, ZRNodePool* np, uint32_t count);
// First handed-out element, or NULL (and *given 0) when the pool cannot grow.
void* zrNodePoolTake(int32_t pool, ZRNodePool* np, uint32_t wanted, uint32_t step, uint32_t* given);
// count -1 follows the chain to its end; -4 for a chain shorter than count (nothing released).
int32_t zrNodePoolRelease(ZRNodePool* np, void* first, int32_t count, int32_t* released);
// Releases the chunks and the record with TrackedFree in the pool they came from.
int32_t zrNodePoolDestroy(ZRNodePool* np);
