// The library allocator over the system allocator or the application's four functions.
// Sizes are checked in 64 bits: a request above kAllocMaxSize fails like exhausted
// memory instead of being cut to 32 bits. Each block's record entry is set aside before
// the block is asked for, so every failure is a NULL answer with nothing lost.
#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "imagelib/services/allocator.h"
#include "imagelib/services/block_registry.h"
#include "imagelib/services/call_scope.h"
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

// What the record holds of a block the thread's call is handed.
RecordedBlock Taken(uint64_t size, bool internal) { return {size, CurrentCall(), internal}; }

// The old block leaves the record while this thread still holds it: once the allocator
// has it back, another thread may be handed its address and record it. A failed growth
// leaves the old block held, and it goes back into the record. The entry is set aside
// first, so that no block can move and then go unrecorded; a grown block stays the
// call's it was.
void* GrowRecorded(void* block, uint64_t size, AppReallocFunc reallocate, bool internal)
{
    RecordEntry entry;
    if (!entry.Ready()) return nullptr;
    RecordedBlock held;
    const bool recorded = ForgetLibraryBlock(block, &held);
    void* grown = reallocate(block, size_t(size));
    if (grown)
        RecordLibraryBlock(grown, {size, recorded ? held.call : CurrentCall(), internal}, entry);
    else if (recorded)
        RecordLibraryBlock(block, held, entry);
    return grown;
}

// A block large enough handed out again; one the record lacks is recorded now.
void* Reused(void* block, uint64_t size, bool internal)
{
    if (KeepLibraryBlock(block, size)) return block;
    RecordEntry entry;
    if (!entry.Ready()) return nullptr;
    RecordLibraryBlock(block, Taken(size, internal), entry);
    return block;
}

void* SystemRealloc(void* block, size_t size) { return std::realloc(block, size); }

void* AllocateWithApplication(void* block, uint64_t size)
{
    const AppFunctions& a = App();
    if (!block) {
        MDBG(kLogAlloc, "", "", "[%s:%d] %s Allocate buffer with external user provided functions.\n",
             VELTRO_HERE);
        RecordEntry entry;
        if (!entry.Ready()) return nullptr;
        void* fresh = a.alloc(size_t(size));
        RecordLibraryBlock(fresh, Taken(size, false), entry);
        return fresh;
    }
    if (a.usableSize(block) >= size) return Reused(block, size, false);
    MDBG(kLogAlloc, "", "", "[%s:%d] %s Re-allocate buffer with external user provided functions.\n",
         VELTRO_HERE);
    return GrowRecorded(block, size, a.realloc, false);
}

void* AllocateSystem(void* block, uint64_t size, uint64_t flags)
{
    if (size > kAllocMaxSize) return nullptr;
    const bool zero = flags & kAllocZeroFill;
    void* result;
    if (!block) {
        RecordEntry entry;
        if (!entry.Ready()) return nullptr;
        result = zero ? std::calloc(size_t(size), 1) : std::malloc(size_t(size));
        RecordLibraryBlock(result, Taken(size, true), entry);
    } else if (malloc_usable_size(block) >= size) {
        result = Reused(block, size, true);
    } else {
        result = GrowRecorded(block, size, SystemRealloc, true);
    }
    if (result && block && zero) std::memset(result, 0, size_t(size));
    MemoryUsage_Add(block, result, size);
    return result;
}

void* AllocateBySetting(void* block, uint64_t size, uint64_t flags)
{
    switch (CurrentSetting()) {
    case AllocSetting::System:
        return AllocateSystem(block, size, flags);
    case AllocSetting::Partial:
        return nullptr;
    case AllocSetting::Application:
        break;
    }
    if (size > kAllocMaxSize) return nullptr;
    void* result = AllocateWithApplication(block, size);
    if (result && (flags & kAllocZeroFill)) std::memset(result, 0, size_t(size));
    MemoryUsage_Add(block, result, size);
    return result;
}

// A failed request is noted for the export call, which then answers out of memory.
void* Noted(void* result, uint64_t size)
{
    if (!result && size) NoteFailedAllocation();
    return result;
}

}  // namespace

void* AllocateMemoryInternal(void* block, uint64_t size, uint64_t flags)
{
    return Noted(AllocateSystem(block, size, flags), size);
}

void* AllocateMemory(void* block, uint64_t size, uint64_t flags)
{
    return Noted(AllocateBySetting(block, size, flags), size);
}

void* FreeMemoryInternal(void* block)
{
    MemoryUsage_Sub(block);
    ForgetLibraryBlock(block, nullptr);  // before the release: see GrowRecorded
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
        ForgetLibraryBlock(block, nullptr);  // before the release: see GrowRecorded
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
