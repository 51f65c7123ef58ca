// Byte and image copies into tracked or plain blocks.
#include "imagelib/toolkit/buffer_copy.h"

#include <cstring>

#include "imagelib/services/allocator.h"
#include "imagelib/toolkit/tracked_memory.h"

ZRResult zrCopyToBuffer(int32_t pool, const void* source, uint32_t length, void** destination,
                        int32_t mode, ZROwnerTag tag)
{
    if ((mode != 1 && mode != 2) || !destination) return ZR_ERR_PARAM;
    // Mode 1 ignores what *destination holds, so an earlier block there is neither reused nor
    // released and stays the caller's concern.
    void* old = mode == 2 ? *destination : nullptr;
    void* block = ZR_ALLOC(pool, old, length, kZrZeroFill, tag);
    if (!block) return ZR_ERR_NOMEM;
    *destination = block;
    // With length 0 the source is not touched and may be null.
    if (length) std::memcpy(block, source, length);
    return ZR_SUCCESS;
}

ZRResult zrImageCopy(int32_t pool, const ZRImage* source, ZRImage* destination)
{
    destination->iWidth = source->iWidth;
    destination->iHeight = source->iHeight;
    destination->usXResolution = source->usXResolution;
    destination->usYResolution = source->usYResolution;
    destination->ucBitsPerPixel = source->ucBitsPerPixel;
    destination->iBytesPerLine = source->iBytesPerLine;
    // Storage kind and owner tag are deliberately absent from the fields taken over: the
    // destination keeps its own, and they choose the allocator below.
    const int64_t bytes = int64_t(source->iHeight) * source->iBytesPerLine;
    // The upper bound also keeps the cast to uint32_t exact for the tracked allocation.
    if (bytes < 0 || bytes > INT32_MAX) return ZR_ERR_PARAM;
    void* block = destination->iStorageKind == ZR_STORAGE_TRACKED
                      ? ZR_ALLOC(pool, destination->ucpData, uint32_t(bytes), 0, destination->pOwnerTag)
                      : AllocateMemory(destination->ucpData, uint64_t(bytes), 0);
    // The new pointer is stored only after this check, so a failed allocation does not overwrite
    // ucpData.
    if (!block) return ZR_ERR_NOMEM;
    destination->ucpData = static_cast<uint8_t*>(block);
    if (bytes) std::memcpy(block, source->ucpData, size_t(bytes));
    return ZR_SUCCESS;
}

ZRResult zrImageCopy2(int32_t pool, const ZRImage* source, ZRImage* destination)
{
    return zrImageCopy(pool, source, destination);
}
