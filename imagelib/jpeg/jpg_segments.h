// Buffers of entropy-coded segments: creation, growth, closing and release. The
// job's segment count is passed by address and counts the nodes created.
#pragma once

#include "imagelib/jpeg/jpg_job.h"

// Returns the buffer to use: unchanged while more than `growth` bytes are free; grown
// by `growth` (contents kept, the rest zero) otherwise; a new zeroed buffer of `initial`
// bytes when there is none. NULL on failure, the old buffer and capacity kept.
uint8_t* jpgAllocateECSData(uint8_t* buffer, uint32_t used, uint32_t* capacity,
                            uint32_t initial, uint32_t growth);
JPGECS* jpgAllocateFirstECS(int32_t* count, uint32_t capacity, uint32_t growth);
// Closes `previous` at `pendingLength` (+1 with pending bits) and starts a new node;
// returns `previous` itself when there is nothing to close, NULL on failure.
JPGECS* jpgAllocateECS(int32_t* count, JPGECS* previous, uint32_t* pendingLength,
                       int32_t* pendingBits, uint32_t capacity, uint32_t growth);
void jpgFreeECS(JPGECS* first);
