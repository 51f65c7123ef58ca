// This file manages the buffers of entropy-coded segments: every data buffer carries
// kEcsPadding zero bytes behind its capacity, and a closed segment is trimmed to its
// length so that a stream of many restart intervals keeps little slack.
#include "imagelib/jpeg/jpg_segments.h"

#include "imagelib/jpeg/jpg_log.h"
#include "imagelib/jpeg/jpg_memory.h"

#include <cstring>

uint8_t* jpgAllocateECSData(uint8_t* buffer, uint32_t used, uint32_t* capacity,
                            uint32_t initial, uint32_t growth)
{
    if (buffer && *capacity != 0) {
        if (*capacity >= used && *capacity - used > growth) return buffer;
        uint64_t grown = uint64_t(*capacity) + growth;
        if (grown > 0xFFFFFFFFull - kEcsPadding) return nullptr;
        auto* fresh = static_cast<uint8_t*>(jpgAllocateRetry(grown + kEcsPadding));
        if (!fresh) return nullptr;
        uint64_t keep = uint64_t(used) + 1;  // the byte in progress too
        if (keep > *capacity) keep = *capacity;
        std::memcpy(fresh, buffer, size_t(keep));
        // Bytes behind the kept ones are written before they are read; only the byte
        // after them and the padding need to be zero.
        fresh[keep] = 0;
        std::memset(fresh + grown, 0, kEcsPadding);
        jpgFree(buffer);
        *capacity = uint32_t(grown);
        return fresh;
    }
    if (uint64_t(initial) + kEcsPadding > 0xFFFFFFFFull) return nullptr;
    auto* fresh = static_cast<uint8_t*>(jpgAllocateRetry(uint64_t(initial) + kEcsPadding));
    if (!fresh) return nullptr;
    fresh[0] = 0;
    std::memset(fresh + initial, 0, kEcsPadding);
    jpgFree(buffer);
    *capacity = initial;
    return fresh;
}

JPGECS* jpgAllocateFirstECS(int32_t* count, uint32_t capacity, uint32_t growth)
{
    if (!count || *count < 0) return nullptr;
    auto* node = static_cast<JPGECS*>(jpgAllocateRetry(sizeof(JPGECS), kAllocZeroFill));
    if (!node) return nullptr;
    node->data = jpgAllocateECSData(nullptr, 0, &node->capacity, capacity, growth);
    if (!node->data) {
        jpgFree(node);
        return nullptr;
    }
    ++*count;
    return node;
}

JPGECS* jpgAllocateECS(int32_t* count, JPGECS* previous, uint32_t* pendingLength,
                       int32_t* pendingBits, uint32_t capacity, uint32_t growth)
{
    if (!previous) {
        JPGECS* first = jpgAllocateFirstECS(count, capacity, growth);
        if (first) {
            if (pendingLength) *pendingLength = 0;
            if (pendingBits) *pendingBits = 0;
        }
        return first;
    }
    uint32_t length = pendingLength ? *pendingLength : 0;
    int32_t bits = pendingBits ? *pendingBits : 0;
    if (length == 0 && bits <= 0) return previous;
    uint32_t size = length + (bits > 0 ? 1 : 0);
    if (size > previous->capacity) size = previous->capacity;
    auto* trimmed = static_cast<uint8_t*>(jpgAllocateRetry(uint64_t(size) + kEcsPadding));
    if (!trimmed) return nullptr;
    JPGECS* fresh = jpgAllocateFirstECS(count, capacity, growth);
    if (!fresh) {
        jpgFree(trimmed);
        return nullptr;
    }
    std::memcpy(trimmed, previous->data, size);
    std::memset(trimmed + size, 0, kEcsPadding);
    jpgFree(previous->data);
    previous->data = trimmed;
    previous->size = size;
    previous->capacity = size;
    previous->next = fresh;
    if (pendingLength) *pendingLength = 0;
    if (pendingBits) *pendingBits = 0;
    return fresh;
}

void jpgFreeECS(JPGECS* first)
{
    while (first) {
        JPGECS* next = first->next;
        jpgFree(first->data);
        jpgFree(first);
        first = next;
    }
}
