// A position table with its border entries, from the module's scratch.
#pragma once

#include <cstdint>

#include "imagelib/colour/bgp_steps.h"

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
