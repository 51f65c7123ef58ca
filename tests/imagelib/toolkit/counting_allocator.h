// Installs counting application allocation functions for the length of a test, so the
// number of live blocks the toolkit holds can be read; growth can be made to move.
#pragma once

#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "imagelib/services/allocator.h"

class CountingAllocator {
public:
    CountingAllocator() { SetAllocFunctions(Alloc, Release, Realloc, Usable); }
    ~CountingAllocator()
    {
        SetAllocFunctions(nullptr, nullptr, nullptr, nullptr);
        State() = {};
    }
    static long Live() { return State().live; }
    static long Allocations() { return State().allocations; }
    // Every growth moves the block (a new block, the bytes copied, the old one freed).
    static void MoveOnGrowth(bool on) { State().move = on; }
    // The next n allocations or growths succeed, then all fail; -1 never fails.
    static void FailAfter(long n) { State().failAfter = n; }

private:
    struct Counters {
        long live = 0, allocations = 0, failAfter = -1;
        bool move = false;
    };
    static Counters& State()
    {
        static Counters c;
        return c;
    }
    static bool Refuse()
    {
        long& n = State().failAfter;
        if (n < 0) return false;
        if (n == 0) return true;
        --n;
        return false;
    }
    static void* Alloc(size_t size)
    {
        if (Refuse()) return nullptr;
        void* p = std::malloc(size ? size : 1);
        ++State().live;
        ++State().allocations;
        return p;
    }
    static void Release(void* p)
    {
        if (p) --State().live;
        std::free(p);
    }
    static void* Realloc(void* p, size_t size)
    {
        if (Refuse()) return nullptr;
        ++State().allocations;
        if (!State().move) return std::realloc(p, size);
        void* q = std::malloc(size);
        std::memcpy(q, p, std::min(size, malloc_usable_size(p)));
        std::free(p);
        return q;
    }
    static size_t Usable(void* p) { return malloc_usable_size(p); }
};
