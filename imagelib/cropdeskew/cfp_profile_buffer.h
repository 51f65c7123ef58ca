// A profile of the continuous-form cutter with room for padding at both ends, zeroed,
// freed when it goes. Its allocation failure is the stage's -9, which ends the call.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/cfp_log.h"
#include "imagelib/services/allocator.h"

class CfpProfile {
public:
    CfpProfile(int count, int pad) : count_(count), pad_(pad)
    {
        const uint64_t bytes = (uint64_t(count) + 2 * uint64_t(pad)) * sizeof(int);
        base_ = static_cast<int*>(cdcAllocateZeroed(bytes));
        if (!base_) CFP_LOG(kCfpLogError, "Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(bytes));
    }
    CfpProfile(const CfpProfile&) = delete;
    CfpProfile& operator=(const CfpProfile&) = delete;
    ~CfpProfile() { FreeMemoryInternal(base_); }

    bool Ok() const { return base_ != nullptr; }
    int* Entries() { return base_ + pad_; }
    // Entry -1-i is the first entry >> i, entry count+i the last >> i; from 31 halvings on
    // an int has nothing left to halve, and the shift stays below the type's width.
    void PadByHalving()
    {
        int* e = Entries();
        for (int i = 0; i < pad_; ++i) {
            const int shift = i < 31 ? i : 31;
            e[-1 - i] = e[0] >> shift;
            e[count_ + i] = e[count_ - 1] >> shift;
        }
    }
    // Copies of the first and last entries.
    void PadByRepeating()
    {
        int* e = Entries();
        for (int i = 0; i < pad_; ++i) {
            e[-1 - i] = e[0];
            e[count_ + i] = e[count_ - 1];
        }
    }

private:
    int count_, pad_;
    int* base_ = nullptr;
};
