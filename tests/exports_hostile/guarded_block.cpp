/*
 * Maps whole pages plus one inaccessible page and ends the block right against it.
 */
#include "guarded_block.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

GuardedBlock::GuardedBlock(size_t size, uint8_t fill) : size_(size)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t body = (size + page - 1) / page * page;
    mapSize_ = body + page;
    map_ = mmap(nullptr, mapSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map_ == MAP_FAILED) throw std::bad_alloc();
    auto* base = static_cast<uint8_t*>(map_);
    if (mprotect(base + body, page, PROT_NONE) != 0) {
        // A constructor that throws gets no destructor call, so the mapping is released here.
        munmap(map_, mapSize_);
        throw std::bad_alloc();
    }
    // With 4096-byte pages, size 100 starts at offset 3996, so the start need not be aligned.
    data_ = base + body - size;
    std::memset(data_, fill, size);
}

GuardedBlock::~GuardedBlock() { munmap(map_, mapSize_); }

bool GuardedBlock::AllBytesAre(uint8_t fill) const
{
    return std::all_of(data_, data_ + size_, [fill](uint8_t b) { return b == fill; });
}
