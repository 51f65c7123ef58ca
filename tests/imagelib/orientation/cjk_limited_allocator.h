// The library allocator through application functions that refuse from the n-th
// request on and keep the blocks still held.
#pragma once

#include <cstdlib>
#include <set>

#include "imagelib/services/allocator.h"

namespace cjktest {

// Counter and block set are static because the hooks are plain functions without a context
// argument, so one instance at a time makes sense.
struct LimitedAllocator {
    static int& Allowed()
    {
        static int n = 0;
        return n;
    }
    static std::set<void*>& Live()
    {
        static std::set<void*> blocks;
        return blocks;
    }
    static void* Alloc(size_t size)
    {
        // The count is tested before it drops: with 2 allowed, the first two requests see 2 and 1,
        // the third sees 0 and gets null.
        if (Allowed()-- <= 0) return nullptr;
        void* p = std::malloc(size);
        Live().insert(p);
        return p;
    }
    static void Free(void* p)
    {
        Live().erase(p);
        std::free(p);
    }
    static void* Realloc(void* block, size_t size)
    {
        Live().erase(block);
        void* p = std::realloc(block, size);
        Live().insert(p);
        return p;
    }
    static size_t UsableSize(void*) { return 0; }

    // Live() is not cleared here or in the destructor, so leaks stay visible afterwards.
    explicit LimitedAllocator(int allowed)
    {
        Allowed() = allowed;
        SetAllocFunctions(Alloc, Free, Realloc, UsableSize);
    }
    ~LimitedAllocator() { SetAllocFunctions(nullptr, nullptr, nullptr, nullptr); }
};

}  // namespace cjktest
