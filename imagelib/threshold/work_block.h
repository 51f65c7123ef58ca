// A block of the library allocator that lives for one engine run: released on every
// return, so no working memory outlives the call.
#pragma once
#include <cstdint>

#include "imagelib/services/allocator.h"

namespace orvel {

class WorkBlock {
public:
    WorkBlock(uint64_t size, uint64_t flags) : block_(static_cast<uint8_t*>(AllocateMemory(nullptr, size, flags))) {}
    ~WorkBlock() { FreeMemory(block_); }
    WorkBlock(const WorkBlock&) = delete;
    WorkBlock& operator=(const WorkBlock&) = delete;
    uint8_t* get() const { return block_; }

private:
    uint8_t* block_;
};

}  // namespace orvel
