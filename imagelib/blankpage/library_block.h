// Blocks from the library's allocator owned by a unique_ptr, so that every exit releases
// them through FreeMemory.
#pragma once

#include <memory>

#include "imagelib/services/allocator.h"

struct LibraryBlock {
    void operator()(void* p) const { FreeMemory(p); }
};
template <class T>
using Owned = std::unique_ptr<T, LibraryBlock>;
