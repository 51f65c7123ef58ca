#include "imagelib/services/block_registry.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <mutex>

namespace {

// Set once the record is destroyed (at exit, or when a loader unloads the library): blocks
// released by later destructors are then simply not looked up. Trivially destructible, so
// it outlives the record.
std::atomic<bool> gRecordGone{false};

// The bytes of one entry of the record (a node of its tree).
constexpr size_t kEntryRoom = 64;

// The room the next insertion takes, set under the record's lock right before it.
void* gNextRoom = nullptr;

// The record's entries live in rooms set aside beforehand: an insertion allocates nothing.
template <class T>
struct EntryRooms {
    using value_type = T;
    EntryRooms() = default;
    template <class U>
    EntryRooms(const EntryRooms<U>&) noexcept
    {
    }
    T* allocate(size_t n)
    {
        static_assert(sizeof(T) <= kEntryRoom && alignof(T) <= alignof(std::max_align_t), "an entry outgrew its room");
        void* room = gNextRoom;
        gNextRoom = nullptr;
        if (n != 1 || !room) std::abort();  // every insertion brings its room
        return static_cast<T*>(room);
    }
    void deallocate(T* entry, size_t) noexcept { std::free(entry); }
    friend bool operator==(const EntryRooms&, const EntryRooms&) { return true; }
    friend bool operator!=(const EntryRooms&, const EntryRooms&) { return false; }
};

// Ordered by address, so the block that holds an address is found too.
using Blocks = std::map<const void*, RecordedBlock, std::less<const void*>,
                        EntryRooms<std::pair<const void* const, RecordedBlock>>>;

struct Registry {
    std::mutex lock;
    Blocks blocks;
    ~Registry() { gRecordGone = true; }
};

// An object of the library, not a leaked one: a front end that unloads the library would
// otherwise leave the record's memory unreachable behind it.
Registry* Record()
{
    static Registry registry;
    return gRecordGone ? nullptr : &registry;
}

// Runs visit on the record under its lock; false once the record is gone.
template <class Visit>
bool WithRecord(Visit&& visit)
{
    Registry* record = Record();
    if (!record) return false;
    std::lock_guard<std::mutex> hold(record->lock);
    return visit(record->blocks);
}

// The live block that starts at block; with forget it leaves the record too.
bool LookUp(const void* block, RecordedBlock* facts, bool forget)
{
    return block && WithRecord([&](Blocks& blocks) {
        auto it = blocks.find(block);
        if (it == blocks.end()) return false;
        if (facts) *facts = it->second;
        if (forget) blocks.erase(it);
        return true;
    });
}

}  // namespace

struct RecordEntryAccess {
    static void* Take(RecordEntry& entry)
    {
        void* room = entry.room_;
        entry.room_ = nullptr;
        return room;
    }
};

RecordEntry::RecordEntry() : room_(std::malloc(kEntryRoom)) {}

RecordEntry::~RecordEntry() { std::free(room_); }

void RecordLibraryBlock(void* block, const RecordedBlock& facts, RecordEntry& entry)
{
    if (!block) return;
    WithRecord([&](Blocks& blocks) {
        auto it = blocks.lower_bound(block);
        if (it != blocks.end() && it->first == block) {
            it->second = facts;
            return true;
        }
        gNextRoom = RecordEntryAccess::Take(entry);
        blocks.emplace_hint(it, block, facts);
        return true;
    });
}

bool KeepLibraryBlock(void* block, uint64_t size)
{
    return block && WithRecord([&](Blocks& blocks) {
        auto it = blocks.find(block);
        if (it == blocks.end()) return false;
        it->second.size = std::max(it->second.size, size);
        return true;
    });
}

bool ForgetLibraryBlock(void* block, RecordedBlock* facts) { return LookUp(block, facts, true); }

bool FindLibraryBlock(const void* block, uint64_t* size)
{
    RecordedBlock facts;
    if (!LookUp(block, &facts, false)) return false;
    if (size) *size = facts.size;
    return true;
}

bool FindLibraryBlockHolding(const void* address, const void** start, uint64_t* size)
{
    return address && WithRecord([&](Blocks& blocks) {
        auto it = blocks.upper_bound(address);
        if (it == blocks.begin()) return false;
        --it;
        const auto* first = static_cast<const uint8_t*>(it->first);
        const auto* at = static_cast<const uint8_t*>(address);
        // A block of 0 bytes holds only its own address.
        if (at != first && uint64_t(at - first) >= it->second.size) return false;
        if (start) *start = it->first;
        if (size) *size = it->second.size;
        return true;
    });
}

void* AnyBlockOfCall(uint64_t call, bool* internal)
{
    void* found = nullptr;
    if (call)
        WithRecord([&](Blocks& blocks) {
            for (const auto& [block, facts] : blocks)
                if (facts.call == call) {
                    found = const_cast<void*>(block);
                    *internal = facts.internal;
                    break;
                }
            return true;
        });
    return found;
}

void MoveBlocksToCall(uint64_t from, uint64_t to)
{
    if (from)
        WithRecord([&](Blocks& blocks) {
            for (auto& entry : blocks)
                if (entry.second.call == from) entry.second.call = to;
            return true;
        });
}

void ReleaseBlockFromCall(const void* block)
{
    if (block)
        WithRecord([&](Blocks& blocks) {
            auto it = blocks.find(block);
            if (it != blocks.end()) it->second.call = 0;
            return true;
        });
}
