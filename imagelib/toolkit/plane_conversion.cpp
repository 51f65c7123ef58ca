// Unpacking of bilevel images, thresholds, histograms and colour to gray.
#include "imagelib/toolkit/plane_conversion.h"

#include <cstring>

#include "imagelib/services/allocator.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

bool IsFixedMode(int32_t mode) { return mode == 2 || mode == 4; }

// A negative side gives -1, which SlotBlock refuses as a size; a zero side is a valid empty plane.
int64_t PlaneSize(int32_t width, int32_t height)
{
    return width < 0 || height < 0 ? -1 : int64_t(width) * height;
}

// The caller's block for a mode-1 slot, taken when NULL (or always with retake) at
// bytes, zero-filled with zero.
ZRResult SlotBlock(int32_t pool, void** slot, int64_t bytes, bool zero, bool retake, ZROwnerTag tag)
{
    // Bounded before the narrowing to uint32_t in the allocation call.
    if (bytes < 0 || bytes > INT32_MAX) return ZR_ERR_PARAM;
    // A block that is kept is neither resized nor zeroed, so the caller must have made it large
    // enough.
    if (*slot && !retake) return ZR_SUCCESS;
    void* block = ZR_ALLOC(pool, *slot, uint32_t(bytes), zero ? kZrZeroFill : 0, tag);
    // The slot is written only after success, so a failed take leaves the caller's pointer as it
    // was.
    if (!block) return ZR_ERR_NOMEM;
    *slot = block;
    return ZR_SUCCESS;
}

// Shared by the gray and colour variants, which differ only in bytesPerPixel. A width of 10 needs
// 2 source bytes per row, and at least 10 or 30 destination bytes.
ZRResult Unpack(int32_t pool, ZRImage* src, ZRImage* dst, int32_t bytesPerLine, int32_t polarity, int32_t bytesPerPixel)
{
    if (!src || !dst || !src->ucpData || src->ucBitsPerPixel != 1 || src->iWidth < 0 || src->iHeight < 0 ||
        int64_t(bytesPerLine) < int64_t(src->iWidth) * bytesPerPixel ||
        src->iBytesPerLine < (src->iWidth + 7) / 8)
        return ZR_ERR_PARAM;
    const int64_t bytes = int64_t(bytesPerLine) * src->iHeight;
    if (bytes > INT32_MAX) return ZR_ERR_PARAM;
    dst->iWidth = src->iWidth;
    dst->iHeight = src->iHeight;
    dst->usXResolution = src->usXResolution;
    dst->usYResolution = src->usYResolution;
    dst->ucBitsPerPixel = uint8_t(bytesPerPixel * 8);
    dst->iBytesPerLine = bytesPerLine;
    // With another storage kind the destination's own block is used as it stands and must already
    // hold bytes.
    void* block = dst->ucpData;
    if (dst->iStorageKind == ZR_STORAGE_TRACKED)
        block = ZR_ALLOC(pool, dst->ucpData, uint32_t(bytes), 0, dst->pOwnerTag);
    else if (dst->iStorageKind == ZR_STORAGE_PLAIN)
        block = AllocateMemory(dst->ucpData, uint64_t(bytes), 0);
    if (!block) return ZR_ERR_NOMEM;
    dst->ucpData = static_cast<uint8_t*>(block);
    // Clears the padding behind each row too, which the pixel loop does not write.
    std::memset(block, 0, size_t(bytes));
    const int32_t w = src->iWidth, packed = (w + 7) / 8;
    for (int32_t y = 0; y < src->iHeight; ++y) {
        uint8_t* in = src->ucpData + int64_t(y) * src->iBytesPerLine;
        // The inversion stays in the source after the return, so a second call with polarity 0
        // turns the rows back. Whole bytes are flipped, including unused bits behind the width.
        if (polarity == 0)
            for (int32_t i = 0; i < packed; ++i) in[i] = uint8_t(~in[i]);
        uint8_t* out = dst->ucpData + int64_t(y) * bytesPerLine;
        for (int32_t x = 0; x < w; ++x) {
            // The most significant bit is the leftmost pixel: x = 10 reads byte 1 shifted right by
            // 5.
            const uint8_t v = (in[x >> 3] >> (7 - (x & 7))) & 1 ? 128 : 0;
            std::memset(out + int64_t(x) * bytesPerPixel, v, size_t(bytesPerPixel));
        }
    }
    return ZR_SUCCESS;
}

}  // namespace

ZRResult zrBitsToGray(int32_t pool, ZRImage* source, ZRImage* destination, int32_t bytesPerLine,
                      int32_t polarity)
{
    return Unpack(pool, source, destination, bytesPerLine, polarity, 1);
}

ZRResult zrBitsToRgb(int32_t pool, ZRImage* source, ZRImage* destination, int32_t bytesPerLine,
                     int32_t polarity)
{
    return Unpack(pool, source, destination, bytesPerLine, polarity, 3);
}

ZRResult zrThresholdPlane(int32_t pool, const uint8_t* source, uint8_t** destination, int32_t width,
                          int32_t height, int32_t threshold, uint8_t low, uint8_t high, ZROwnerTag tag)
{
    if (!destination || !source) return ZR_ERR_PARAM;
    const int64_t n = PlaneSize(width, height);
    void* slot = *destination;
    // Works on a copy of the pointer, as SlotBlock takes a void slot. It also rejects the -1 of a
    // negative size, so n can be used as a length from here on.
    ZRResult r = SlotBlock(pool, &slot, n, true, false, tag);
    if (r != ZR_SUCCESS) return r;
    *destination = static_cast<uint8_t*>(slot);
    // Reads the low 16 bits as signed: 0xFFFF becomes -1.
    const int16_t t = int16_t(uint16_t(threshold & 0xFFFF));
    // Outside 0 to 254 the pixels cannot differ in outcome: none exceeds 255 or more, and every
    // one exceeds a negative threshold. 254 itself still needs the loop, because a pixel of 255
    // passes it.
    if (uint16_t(threshold & 0xFFFF) > 254) {
        std::memset(*destination, t < 0 ? high : low, size_t(n));
        return ZR_SUCCESS;
    }
    for (int64_t i = 0; i < n; ++i) (*destination)[i] = source[i] > t ? high : low;
    return ZR_SUCCESS;
}

ZRResult zrPlaneHistogram(int32_t pool, const uint8_t* source, int32_t width, int32_t height, void* table,
                          uint32_t capacity, int32_t mode, ZROwnerTag tag)
{
    if (!table || !source) return ZR_ERR_PARAM;
    const int64_t n = PlaneSize(width, height);
    if (n < 0) return ZR_ERR_PARAM;
    int32_t* counters;
    if (mode == 1) {
        // In this mode table is the address of the caller's pointer. The block is re-taken even
        // when present, so the counters start at zero; 1024 bytes are 256 counters of 4 bytes.
        void** slot = static_cast<void**>(table);
        ZRResult r = SlotBlock(pool, slot, 1024, true, true, tag);
        if (r != ZR_SUCCESS) return r;
        counters = static_cast<int32_t*>(*slot);
    } else if (IsFixedMode(mode)) {
        if (capacity < 1024) return ZR_ERR_SMALLBUF;
        counters = static_cast<int32_t*>(table);
        std::memset(counters, 0, 1024);
    } else {
        return ZR_ERR_PARAM;
    }
    for (int64_t i = 0; i < n; ++i) ++counters[source[i]];
    return ZR_SUCCESS;
}

ZRResult zrRgbToGray(int32_t pool, const uint8_t* source, void* destination, int32_t* capacity,
                     int32_t mode, int32_t width, int32_t height, int32_t w0, int32_t w1, int32_t w2,
                     ZROwnerTag tag)
{
    if (w0 < 0 || w1 < 0 || w2 < 0 || !source || !destination || width < 0 || height < 0)
        return ZR_ERR_PARAM;
    // Summed in 64 bits, since three large int32 weights can exceed the 32-bit range.
    const int64_t sum = int64_t(w0) + w1 + w2;
    if (sum == 0) return ZR_ERR_PARAM;  // no weights to divide by
    const int64_t n = PlaneSize(width, height);
    if (n > INT32_MAX) return ZR_ERR_PARAM;
    uint8_t* out;
    if (mode == 1) {
        if (capacity) *capacity = int32_t(n);
        void** slot = static_cast<void**>(destination);
        ZRResult r = SlotBlock(pool, slot, n, true, true, tag);
        if (r != ZR_SUCCESS) return r;
        out = static_cast<uint8_t*>(*slot);
    } else if (IsFixedMode(mode)) {
        // The capacity is the only bound on a caller's block, so it is required here, while mode 1
        // merely reports the size through it.
        if (!capacity) return ZR_ERR_PARAM;
        if (*capacity < n) return ZR_ERR_SMALLBUF;
        out = static_cast<uint8_t*>(destination);
        std::memset(out, 0, size_t(n));
    } else {
        return ZR_ERR_PARAM;
    }
    // Adding half the divisor rounds to nearest: weights 1, 2, 1 on the bytes 10, 20, 33 give (83
    // + 2) / 4 = 21. A weighted mean of bytes stays within 255, so the cast loses nothing.
    const int64_t half = sum / 2;
    // The source advances three bytes per pixel across row ends, so its rows must be packed
    // without padding.
    for (int64_t i = 0; i < n; ++i, source += 3)
        out[i] = uint8_t((w0 * int64_t(source[0]) + w1 * int64_t(source[1]) + w2 * int64_t(source[2]) + half) / sum);
    return ZR_SUCCESS;
}
