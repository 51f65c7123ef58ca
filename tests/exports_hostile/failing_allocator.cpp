// The allocator functions of the process defined here come first in the symbol lookup,
// so the image library's calls reach them; each forwards to the sanitizer's allocator
// where it runs, else the C library's, which then holds every block as before. Whose call it
// is tells the return address: one inside the library's code (or, for operator new, the
// C++ runtime's). Nothing here allocates: the followed blocks are kept in a fixed table.
#include "failing_allocator.h"

#include <link.h>
#include <malloc.h>
#include <unwind.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <unordered_map>

// The next definitions: the address sanitizer's where it runs, else the C library's.
extern "C" {
void* __interceptor_malloc(size_t) __attribute__((weak));
void* __interceptor_calloc(size_t, size_t) __attribute__((weak));
void* __interceptor_realloc(void*, size_t) __attribute__((weak));
void __interceptor_free(void*) __attribute__((weak));
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace {

void* NextMalloc(size_t size) { return __interceptor_malloc ? __interceptor_malloc(size) : __libc_malloc(size); }
void* NextCalloc(size_t n, size_t size) { return __interceptor_calloc ? __interceptor_calloc(n, size) : __libc_calloc(n, size); }
void* NextRealloc(void* p, size_t size) { return __interceptor_realloc ? __interceptor_realloc(p, size) : __libc_realloc(p, size); }
void NextFree(void* p) { __interceptor_free ? __interceptor_free(p) : __libc_free(p); }

// --- whose call ----------------------------------------------------------------------

struct Range {
    uintptr_t from, to;
};
constexpr int kMaxRanges = 16;
Range libraryCode[kMaxRanges], runtimeCode[kMaxRanges];
int libraryRanges = 0, runtimeRanges = 0;

// data non-null: the library is linked into the program, whose own code (the first
// object, with no name) is then the library's.
int AddCodeRanges(dl_phdr_info* info, size_t, void* data)
{
    const char* name = info->dlpi_name ? info->dlpi_name : "";
    const bool program = data && *static_cast<bool*>(data);
    if (data) *static_cast<bool*>(data) = false;
    Range* to = nullptr;
    int* count = nullptr;
    if (std::strstr(name, "libVeltro") || (program && !*name)) {
        to = libraryCode;
        count = &libraryRanges;
    } else if (std::strstr(name, "libstdc++")) {
        to = runtimeCode;
        count = &runtimeRanges;
    } else {
        return 0;
    }
    for (int i = 0; i < info->dlpi_phnum && *count < kMaxRanges; ++i) {
        const ElfW(Phdr)& h = info->dlpi_phdr[i];
        if (h.p_type == PT_LOAD && (h.p_flags & PF_X))
            to[(*count)++] = {info->dlpi_addr + h.p_vaddr, info->dlpi_addr + h.p_vaddr + h.p_memsz};
    }
    return 0;
}

bool Inside(const Range* ranges, int count, const void* address)
{
    const auto a = reinterpret_cast<uintptr_t>(address);
    for (int i = 0; i < count; ++i)
        if (a >= ranges[i].from && a < ranges[i].to) return true;
    return false;
}

// --- the followed blocks: open addressing, no allocation -----------------------------

// A slot written before the last Forget is empty: forgetting is a new generation, not a
// pass over the table.
struct Slot {
    uintptr_t block;
    uint64_t generation;
};
constexpr size_t kSlots = size_t(1) << 18;
constexpr uintptr_t kGone = 1;
Slot slots[kSlots];
uint64_t generation = 1;
uint64_t live = 0;

size_t SlotOf(uintptr_t p) { return size_t((p >> 4) * 0x9E3779B97F4A7C15ull >> 46) & (kSlots - 1); }
bool InUse(const Slot& s) { return s.generation == generation; }

void Follow(void* block)
{
    const auto p = reinterpret_cast<uintptr_t>(block);
    for (size_t i = SlotOf(p), n = 0; n < kSlots; i = (i + 1) & (kSlots - 1), ++n)
        if (!InUse(slots[i]) || slots[i].block == kGone) {
            slots[i] = {p, generation};
            ++live;
            return;
        }
    std::fprintf(stderr, "failing allocator: too many live blocks to follow\n");
    std::abort();
}

// True when the block was followed (it is not any more).
bool Unfollow(const void* block)
{
    if (!block || live == 0) return false;
    const auto p = reinterpret_cast<uintptr_t>(block);
    for (size_t i = SlotOf(p), n = 0; n < kSlots && InUse(slots[i]); i = (i + 1) & (kSlots - 1), ++n)
        if (slots[i].block == p) {
            slots[i].block = kGone;
            --live;
            return true;
        }
    return false;
}

// --- places: a hash of each allocation's call stack, in a fixed table --------------------

constexpr size_t kMaxPlaces = size_t(1) << 18;
uint64_t places[kMaxPlaces];
bool recording = false;

struct Walk {
    uint64_t hash = 1469598103934665603ull;
    int frames = 0;
};

_Unwind_Reason_Code HashFrame(_Unwind_Context* context, void* arg)
{
    auto* walk = static_cast<Walk*>(arg);
    const uint64_t ip = _Unwind_GetIP(context);
    if (ip == 0 || ++walk->frames > 64) return _URC_END_OF_STACK;
    walk->hash = (walk->hash ^ ip) * 1099511628211ull;
    return _URC_NO_REASON;
}


// --- numbering -----------------------------------------------------------------------

bool armed = false;
uint64_t failAtIndex = 0;
uint64_t failAboveBytes = UINT64_MAX;
failing::Tally tally;
void (*observer)(uint64_t) = nullptr;

// Numbers an allocation of the library of `bytes`; false when it is the one to fail.
bool Granted(uint64_t bytes)
{
    ++tally.allocations;
    if (recording && tally.allocations <= kMaxPlaces) places[tally.allocations - 1] = failing::PlaceOfThisCall();
    if (observer) {
        // What it allocates is the observer's own.
        void (*const seen)(uint64_t) = observer;
        observer = nullptr;
        const bool wasArmed = armed;
        armed = false;
        seen(tally.allocations);
        armed = wasArmed;
        observer = seen;
    }
    if (bytes > tally.largest) tally.largest = bytes;
    if (bytes > failAboveBytes) return false;
    if (tally.allocations != failAtIndex) return true;
    tally.failed = true;
    return false;
}

bool LibraryCall(const void* returnAddress) { return armed && Inside(libraryCode, libraryRanges, returnAddress); }

bool LibraryOrRuntimeCall(const void* returnAddress)
{
    return armed && (Inside(libraryCode, libraryRanges, returnAddress) || Inside(runtimeCode, runtimeRanges, returnAddress));
}

void* Taken(void* block)
{
    if (block) Follow(block);
    return block;
}

}  // namespace

namespace failing {

void Arm(uint64_t failAt, uint64_t failAbove)
{
    failAboveBytes = failAbove;
    if (libraryRanges == 0) dl_iterate_phdr(AddCodeRanges, nullptr);
    if (libraryRanges == 0) {
        bool program = true;
        dl_iterate_phdr(AddCodeRanges, &program);
    }
    tally = {};
    failAtIndex = failAt;
    armed = true;
}

Tally Disarm()
{
    armed = false;
    return tally;
}

uint64_t LiveBlocks() { return live; }

void Observe(void (*numbered)(uint64_t)) { observer = numbered; }

void Forget()
{
    ++generation;
    live = 0;
}

// What the unwinder may allocate is no call of the library's.
uint64_t PlaceOfThisCall()
{
    Walk walk;
    _Unwind_Backtrace(HashFrame, &walk);
    return walk.hash;
}

void RecordPlaces(bool on) { recording = on; }

std::vector<uint64_t> FirstAndLastOfEachPlace()
{
    const uint64_t recorded = std::min<uint64_t>(tally.allocations, kMaxPlaces);
    std::unordered_map<uint64_t, std::pair<uint64_t, uint64_t>> ends;  // place: first, last
    for (uint64_t n = 1; n <= recorded; ++n) {
        const auto [at, added] = ends.try_emplace(places[n - 1], n, n);
        if (!added) at->second.second = n;
    }
    std::set<uint64_t> chosen;
    for (const auto& [place, firstAndLast] : ends) chosen.insert({firstAndLast.first, firstAndLast.second});
    for (uint64_t n = recorded + 1; n <= tally.allocations; ++n) chosen.insert(n);
    if (tally.allocations) chosen.insert(tally.allocations);
    return {chosen.begin(), chosen.end()};
}

}  // namespace failing

// --- the process's allocator functions ------------------------------------------------

extern "C" void* malloc(size_t size)
{
    if (LibraryCall(__builtin_return_address(0))) return Granted(size) ? Taken(NextMalloc(size)) : nullptr;
    return NextMalloc(size);
}

extern "C" void* calloc(size_t count, size_t size)
{
    uint64_t bytes = 0;
    if (__builtin_mul_overflow(uint64_t(count), uint64_t(size), &bytes)) bytes = UINT64_MAX;
    if (LibraryCall(__builtin_return_address(0))) return Granted(bytes) ? Taken(NextCalloc(count, size)) : nullptr;
    return NextCalloc(count, size);
}

extern "C" void* realloc(void* block, size_t size)
{
    const bool library = LibraryCall(__builtin_return_address(0));
    if (library && !Granted(size)) return nullptr;
    // A block held before the call is no block of the call's, grown or not; one of the
    // call's stays followed under its new address.
    const bool followed = Unfollow(block);
    void* grown = NextRealloc(block, size);
    if (grown && (followed || (library && !block))) Follow(grown);
    if (!grown && followed) Follow(block);
    return grown;
}

extern "C" void free(void* block)
{
    Unfollow(block);
    NextFree(block);
}

// operator new and delete over the same functions, so that the pairs match.
namespace {

void* New(size_t size, const void* returnAddress)
{
    if (LibraryOrRuntimeCall(returnAddress)) return Granted(size) ? Taken(NextMalloc(size ? size : 1)) : nullptr;
    return NextMalloc(size ? size : 1);
}

void* NewOrThrow(size_t size, const void* returnAddress)
{
    void* block = New(size, returnAddress);
    if (!block) throw std::bad_alloc();
    return block;
}

}  // namespace

void* operator new(size_t size) { return NewOrThrow(size, __builtin_return_address(0)); }
void* operator new[](size_t size) { return NewOrThrow(size, __builtin_return_address(0)); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return New(size, __builtin_return_address(0)); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return New(size, __builtin_return_address(0)); }
void operator delete(void* block) noexcept { free(block); }
void operator delete[](void* block) noexcept { free(block); }
void operator delete(void* block, size_t) noexcept { free(block); }
void operator delete[](void* block, size_t) noexcept { free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { free(block); }
