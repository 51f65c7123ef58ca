// ZRList: an append-only list of two-int elements. Ten elements live in the record;
// further chunks are kept across resets, so a list filled, reset and filled again
// allocates only once.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/records.h"

struct ZRListElement {
    int32_t iFirst, iLast;
    ZRListElement* next;
};

struct ZRListChunk {
    ZRListElement* elements;
    int32_t capacity;
    int32_t used;
    ZRListChunk* next;
};

constexpr int32_t kZrListEmbedded = 10;

struct ZRList {
    ZRListElement embedded[kZrListEmbedded];
    ZRListElement* head;
    ZRListElement* tail;
    ZRListChunk firstChunk;
    ZRListChunk* current;
    int32_t count;
    uint32_t ready;
    ZROwnerTag pOwnerTag;
    uint32_t iStorageKind;
    int32_t pool;  // where tracked chunks were taken, for their release
};

void zrListInit(ZRList* list, ZROwnerTag tag, uint32_t kind);
void zrListReset(ZRList* list);
// growthMode 2: chunks of ten; otherwise chunkSize (positive, else -4). Status (when
// given): 0, -3 not ready, -4, -11 a kind other than 1 and 2 when a chunk is needed, -2.
ZRListElement* zrListAppend(int32_t pool, ZRList* list, int32_t growthMode, int32_t chunkSize,
                            int32_t* status);
ZRListElement* zrListAppend2(int32_t pool, ZRList* list, int32_t growthMode, int32_t chunkSize,
                             int32_t* status);
// Releases every chunk after the embedded one as it was allocated, and empties the list.
void zrListFreeChunks(ZRList* list);
void zrListReinit(ZRList* list, ZROwnerTag tag, uint32_t kind);
