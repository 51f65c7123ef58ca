// Growth of descriptors and storage-mode buffers.
#include "imagelib/toolkit/buffer_growth.h"

#include "imagelib/services/allocator.h"
#include "imagelib/toolkit/tracked_memory.h"

ZRResult zrGrowBlock(int32_t pool, void** block, int32_t* capacity, uint64_t bytes,
                     uint32_t kind, ZROwnerTag tag, uint16_t flags, ZRResult otherKind)
{
    // Must come before the comparison below: it is what makes the casts of bytes to int32_t exact
    // here and when the capacity is stored.
    if (bytes > uint64_t(INT32_MAX)) return ZR_ERR_NOMEM;
    // A block that is large enough is kept whatever its kind, so otherKind is returned only when
    // growth is needed. Capacity 100 with a request for 80 succeeds and stays 100. A null block is
    // allocated even if the capacity claims room.
    if (*capacity >= int32_t(bytes) && *block) return ZR_SUCCESS;
    void* grown;
    if (kind == ZR_STORAGE_TRACKED)
        grown = ZR_ALLOC(pool, *block, bytes, flags, tag);
    else if (kind == ZR_STORAGE_PLAIN || otherKind == 0)
        grown = AllocateMemory(*block, bytes, flags);
    else
        return otherKind;
    if (!grown) return ZR_ERR_NOMEM;
    *block = grown;
    *capacity = int32_t(bytes);
    return ZR_SUCCESS;
}

ZRResult zrGrowBuf(int32_t pool, ZRBuf* buf, uint64_t bytes, uint16_t flags, ZRResult otherKind)
{
    return zrGrowBlock(pool, &buf->cpBuf, &buf->iBufSize, bytes, buf->iStorageKind,
                       buf->pOwnerTag, flags, otherKind);
}

ZRResult zrStorageBuffer(const ZRStorageRequest& r, void** out)
{
    if (r.bytes > uint64_t(INT32_MAX)) return ZR_ERR_NOMEM;
    switch (r.mode) {
    case ZR_STORE_GROW: {
        if (!r.arg || !r.capacity) return ZR_ERR_PARAM;
        void** slot = static_cast<void**>(r.arg);
        // With alwaysResize the block can also shrink, and the capacity follows it: 100 bytes held
        // and 80 asked for leaves a capacity of 80. Without it the larger block is returned
        // untouched, its old contents included.
        if (r.alwaysResize || *r.capacity < int32_t(r.bytes) || !*slot) {
            void* grown = ZR_ALLOC(r.pool, *slot, r.bytes, kZrZeroFill, r.callerTag);
            if (!grown) return ZR_ERR_NOMEM;
            *slot = grown;
            *r.capacity = int32_t(r.bytes);
        }
        *out = *slot;
        return ZR_SUCCESS;
    }
    case ZR_STORE_FIXED:
    case ZR_STORE_FIXED2:
        if (!r.arg || !r.capacity) return ZR_ERR_PARAM;
        // The capacity is left as it was, so the caller does not learn the needed size from it.
        if (*r.capacity < int32_t(r.bytes)) return r.tooSmall;
        *out = r.arg;
        return ZR_SUCCESS;
    case ZR_STORE_SCRATCH: {
        // The pointer goes only to *out, not through r.arg, and nothing here releases it: the
        // calling operation must free it under ownTag before it returns.
        void* scratch = ZR_ALLOC(r.pool, nullptr, r.bytes, kZrZeroFill, r.ownTag);
        if (!scratch) return ZR_ERR_NOMEM;
        if (r.capacity) *r.capacity = int32_t(r.bytes);
        *out = scratch;
        return ZR_SUCCESS;
    }
    // ZR_STORE_NONE lands here too, so an operation that accepts it has to handle it before asking
    // for a buffer.
    default:
        return ZR_ERR_PARAM;
    }
}
