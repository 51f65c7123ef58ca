// Scratch blocks and position tables with their border entries, from the module's scratch.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "imagelib/colour/bgp_steps.h"

// One scratch block, released when it goes out of scope.
struct BgpScratch {
    void* block = nullptr;
    ~BgpScratch() { Release(); }
    void Release()
    {
        bgpFreeScratch(block);
        block = nullptr;
    }
    uint8_t* Take(uint64_t size, bool zero)
    {
        block = bgpAllocateRetry(nullptr, std::max<uint64_t>(size, 1));
        if (!block) BGP_NO_MEMORY(size);
        if (block && zero) std::memset(block, 0, size);
        return static_cast<uint8_t*>(block);
    }
};

// The 8-pixel margin of a page-sized mask whose inside the next step writes in full.
inline void ClearMaskMargin(uint8_t* base, int64_t stride, int32_t width, int32_t height)
{
    std::memset(base, 0, size_t(8 * stride));
    for (int64_t y = 8; y < int64_t(height) + 8; ++y) {
        std::memset(base + y * stride, 0, 8);
        std::memset(base + y * stride + 8 + width, 0, size_t(stride - 8 - width));
    }
    std::memset(base + (int64_t(height) + 8) * stride, 0, size_t(8 * stride));
}

// The reduced R, G, B and L, C1, C2 planes and the reduced mask of a page, each with an
// 8-pixel margin, zero-filled.
struct BgpReducedPlanes {
    BgpScratch lccBlock, rgbBlock, maskBlock;
    BgpPlaneSet rgb{}, lcc{};
    BgpPlane mask{};
    int32_t stride = 0;

    // The page's width and height at `res`; false without memory.
    bool Take(int32_t pageWidth, int32_t pageHeight, int32_t xRes, int32_t yRes, int32_t res)
    {
        const int32_t w = int32_t(int64_t(pageWidth) * res / xRes), h = int32_t(int64_t(pageHeight) * res / yRes);
        stride = w + 16;
        const uint64_t plane = uint64_t(stride) * (uint64_t(h) + 16);
        uint8_t* l = lccBlock.Take(3 * plane, true);
        uint8_t* c = l ? rgbBlock.Take(3 * plane, true) : nullptr;
        uint8_t* m = c ? maskBlock.Take(plane, true) : nullptr;
        if (!m) return false;
        const int64_t origin = 8 * int64_t(stride) + 8;
        lcc = {{l + origin, l + plane + origin, l + 2 * plane + origin}};
        rgb = {{c + origin, c + plane + origin, c + 2 * plane + origin}};
        mask = {m + origin, w, h, stride, res};
        return true;
    }
    // The colour planes go once the colours are found; the mask stays.
    void ReleaseColourPlanes()
    {
        lccBlock.Release();
        rgbBlock.Release();
    }
};

class BgpTable {
public:
    BgpTable() = default;
    ~BgpTable() { bgpFreeScratch(block_); }
    BgpTable(const BgpTable&) = delete;
    BgpTable& operator=(const BgpTable&) = delete;

    // -9 without memory, -2 for refused arguments, else 1.
    int32_t Build(int32_t outRes, int32_t inRes, int32_t n, int32_t inLength)
    {
        if (n < 1) return kBgpWrongParameters;
        block_ = static_cast<int32_t*>(bgpAllocateRetry(nullptr, (uint64_t(n) + 2 * kBgpBorder) * 4));
        if (!block_) {
            BGP_NO_MEMORY((uint64_t(n) + 2 * kBgpBorder) * 4);
            return kBgpNoMemory;
        }
        return bgpGetPosition(block_ + kBgpBorder, outRes, inRes, n, inLength, kBgpBorder, 12);
    }
    // Index -8 .. n + 7.
    int32_t operator[](int64_t i) const { return block_[kBgpBorder + i]; }

private:
    int32_t* block_ = nullptr;
};

// The identity over 0..length-1 with the end entries repeated beyond both ends.
inline int32_t ClampIndex(int64_t i, int32_t length) { return int32_t(i < 0 ? 0 : i >= length ? length - 1 : i); }
