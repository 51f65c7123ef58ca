#include "imagelib/services/block_registry.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <map>

namespace {

// Set once the record is destroyed (at exit, or when a loader unloads the library): blocks
// released by later destructors are then simply not looked up. Trivially destructible, so
// it outlives the record.
std::atomic<bool> gRecordGone{false};

struct Registry {
    std::mutex lock;
    // Ordered by address, so the block that holds an address is found too.
    std::map<const void*, uint64_t> sizes;
    ~Registry() { gRecordGone = true; }
};

// An object of the library, not a leaked one: a front end that unloads the library would
// otherwise leave the record's memory unreachable behind it.
Registry* Blocks()
{
    static Registry registry;
    return gRecordGone ? nullptr : &registry;
}

using Sizes = std::map<const void*, uint64_t>;

// Runs visit on the record under its lock; false once the record is gone.
template <class Visit>
bool WithRecord(Visit&& visit)
{
    Registry* record = Blocks();
    if (!record) return false;
    std::lock_guard<std::mutex> hold(record->lock);
    return visit(record->sizes);
}

void SetSize(void* block, uint64_t size, bool keepLarger)
{
    if (!block) return;
    WithRecord([&](Sizes& sizes) {
        uint64_t& held = sizes[block];
        held = keepLarger ? std::max(held, size) : size;
        return true;
    });
}

// The live block that starts at block; with forget it leaves the record too.
bool LookUp(const void* block, uint64_t* size, bool forget)
{
    return block && WithRecord([&](Sizes& sizes) {
        auto it = sizes.find(block);
        if (it == sizes.end()) return false;
        if (size) *size = it->second;
        if (forget) sizes.erase(it);
        return true;
    });
}

}  // namespace

void RecordLibraryBlock(void* block, uint64_t size) { SetSize(block, size, false); }

void KeepLibraryBlock(void* block, uint64_t size) { SetSize(block, size, true); }

bool ForgetLibraryBlock(void* block, uint64_t* size) { return LookUp(block, size, true); }

bool FindLibraryBlock(const void* block, uint64_t* size) { return LookUp(block, size, false); }

bool FindLibraryBlockHolding(const void* address, const void** start, uint64_t* size)
{
    return address && WithRecord([&](Sizes& sizes) {
        auto it = sizes.upper_bound(address);
        if (it == sizes.begin()) return false;
        --it;
        const auto* first = static_cast<const uint8_t*>(it->first);
        const auto* at = static_cast<const uint8_t*>(address);
        // A block of 0 bytes holds only its own address.
        if (at != first && uint64_t(at - first) >= it->second) return false;
        if (start) *start = it->first;
        if (size) *size = it->second;
        return true;
    });
}
