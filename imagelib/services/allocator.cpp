// The library allocator over the system allocator or the application's four functions.
// Sizes are checked in 64 bits: a request above kAllocMaxSize fails like exhausted
// memory instead of being cut to 32 bits.
#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "imagelib/services/allocator.h"
#include "imagelib/services/block_registry.h"
#include "imagelib/services/library_state.h"
#include "imagelib/services/logger.h"
#include "veltro/lifecycle_exports.h"

namespace {

struct AppFunctions {
    AppAllocFunc alloc = nullptr;
    AppFreeFunc release = nullptr;
    AppReallocFunc realloc = nullptr;
    AppUsableSizeFunc usableSize = nullptr;
};

AppFunctions& App()
{
    static AppFunctions functions;
    return functions;
}

enum class AllocSetting { System, Application, Partial };

AllocSetting CurrentSetting()
{
    const AppFunctions& a = App();
    int set = (a.alloc != nullptr) + (a.release != nullptr) + (a.realloc != nullptr) +
              (a.usableSize != nullptr);
    if (set == 0) return AllocSetting::System;
    return set == 4 ? AllocSetting::Application : AllocSetting::Partial;
}

void* AllocateWithApplication(void* block, uint64_t size)
{
    const AppFunctions& a = App();
    if (!block) {
        MDBG(kLogAlloc, "", "", "[%s:%d] %s Allocate buffer with external user provided functions.\n",
             VELTRO_HERE);
        return a.alloc(size_t(size));
    }
    if (a.usableSize(block) >= size) return block;
    MDBG(kLogAlloc, "", "", "[%s:%d] %s Re-allocate buffer with external user provided functions.\n",
         VELTRO_HERE);
    return a.realloc(block, size_t(size));
}

}  // namespace

void* AllocateMemoryInternal(void* block, uint64_t size, uint64_t flags)
{
    if (size > kAllocMaxSize) return nullptr;
    const bool zero = flags & kAllocZeroFill;
    void* result;
    if (!block)
        result = zero ? std::calloc(size_t(size), 1) : std::malloc(size_t(size));
    else if (malloc_usable_size(block) >= size)
        result = block;
    else
        result = std::realloc(block, size_t(size));
    if (result && block && zero) std::memset(result, 0, size_t(size));
    MemoryUsage_Add(block, result, size);
    RecordLibraryBlock(block, result, size);
    return result;
}

void* AllocateMemory(void* block, uint64_t size, uint64_t flags)
{
    switch (CurrentSetting()) {
    case AllocSetting::System:
        return AllocateMemoryInternal(block, size, flags);
    case AllocSetting::Partial:
        return nullptr;
    case AllocSetting::Application:
        break;
    }
    if (size > kAllocMaxSize) return nullptr;
    void* result = AllocateWithApplication(block, size);
    if (result && (flags & kAllocZeroFill)) std::memset(result, 0, size_t(size));
    MemoryUsage_Add(block, result, size);
    RecordLibraryBlock(block, result, size);
    return result;
}

void* FreeMemoryInternal(void* block)
{
    MemoryUsage_Sub(block);
    ForgetLibraryBlock(block);
    std::free(block);
    return nullptr;
}

extern "C" int64_t FreeMemory(void* block)
{
    switch (CurrentSetting()) {
    case AllocSetting::System:
        FreeMemoryInternal(block);
        break;
    case AllocSetting::Application:
        MemoryUsage_Sub(block);
        ForgetLibraryBlock(block);
        if (block) {
            MDBG(kLogAlloc, "", "", "[%s:%d] %s Free buffer with external user provided functions.\n",
                 VELTRO_HERE);
            App().release(block);
        }
        break;
    case AllocSetting::Partial:
        break;
    }
    return 0;
}

size_t UsableMemorySize(void* block)
{
    if (!block) return 0;
    switch (CurrentSetting()) {
    case AllocSetting::System: return malloc_usable_size(block);
    case AllocSetting::Application: return App().usableSize(block);
    case AllocSetting::Partial: break;
    }
    return 0;
}

int SetAllocFunctions(AppAllocFunc alloc, AppFreeFunc release, AppReallocFunc realloc,
                      AppUsableSizeFunc usableSize)
{
    if (GetInitializeStatus() > 0)
        MDBG(kLogExport, "", "",
             "[%s:%d] %s Warning!!Should be called before InitializeLib() and after TerminateLib().\n",
             VELTRO_HERE);
    App() = AppFunctions{alloc, release, realloc, usableSize};
    return alloc && release && realloc && usableSize ? 1 : 0;
}
