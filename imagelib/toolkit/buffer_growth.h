// The growth rule of the descriptors and the storage modes of the bare-array twins.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/records.h"

// Grows *block (capacity in bytes in *capacity) to bytes when it is smaller: kind 1
// through TrackedAlloc under tag, kind 2 through AllocateMemory; another kind returns
// otherKind, or allocates as kind 2 when otherKind is 0. A failed allocation returns -2
// and keeps the old block and capacity, so nothing is lost or leaked. Sizes are 64-bit
// so a caller's product cannot wrap; what a capacity cannot hold is refused with -2.
ZRResult zrGrowBlock(int32_t pool, void** block, int32_t* capacity, uint64_t bytes,
                     uint32_t kind, ZROwnerTag tag, uint16_t flags, ZRResult otherKind);

// zrGrowBlock on a ZRBuf's block and capacity under its own tag and kind.
ZRResult zrGrowBuf(int32_t pool, ZRBuf* buf, uint64_t bytes, uint16_t flags, ZRResult otherKind);

// Storage modes of the bare-array operations for an output buffer of bytes bytes.
enum ZRProjStorage : int32_t {
    ZR_STORE_NONE = 0,
    ZR_STORE_GROW = 1,     // arg is the address of the caller's pointer
    ZR_STORE_FIXED = 2,    // arg is the caller's block, capacity given
    ZR_STORE_FIXED2 = 4,
    ZR_STORE_SCRATCH = 8,  // a block under the operation's own tag, gone on return
};

struct ZRStorageRequest {
    int32_t pool;
    void* arg;             // pointer slot (mode 1) or the block (modes 2, 4)
    int32_t* capacity;     // in/out bytes (may be NULL for mode 8)
    int32_t mode;
    uint64_t bytes;        // above INT32_MAX refused
    ZROwnerTag callerTag;  // mode 1
    ZROwnerTag ownTag;     // mode 8
    ZRResult tooSmall;     // the code for a fixed block below bytes
    bool alwaysResize;     // mode 1 re-takes the block at bytes even when large enough
};

// The block to use in *out. Mode 1 grows with zero fill (tag 2 plainly); modes 2 and 4
// check the capacity; mode 8 takes zero-filled scratch; mode 0 and others give -4.
ZRResult zrStorageBuffer(const ZRStorageRequest& r, void** out);
