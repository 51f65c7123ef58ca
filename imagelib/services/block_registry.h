// The blocks the library allocator has handed out and not yet released, with the size
// each holds and the export call that took it. Exports that may free, grow or reuse a
// caller's *pDes ask it first: a block of the library is taken at its known size,
// anything else is refused untouched. Kept always (with the system allocator and with the
// application's functions), under a lock, since the driver's pipeline threads allocate
// concurrently.
//
// Recording a block cannot fail: the allocator sets a RecordEntry aside before it asks
// for the block, so that memory running out is seen before a block exists that could be
// lost, and a growth has its entry before the block may move.
//
// A thread changes the record only for blocks it holds: a block enters it after the
// allocator has handed it over and leaves it before the allocator may take it back (also
// for a growth). An address one thread gives back and another is handed at once is then
// never dropped or overwritten by the thread that gave it back, without holding the lock
// around the allocator call. A block being grown is absent until its growth returns.
#pragma once

#include <cstdint>

// The room of one record entry, taken before the block it records is allocated. Unused
// room goes back when the entry is destroyed.
class RecordEntry {
public:
    RecordEntry();
    ~RecordEntry();
    RecordEntry(const RecordEntry&) = delete;
    RecordEntry& operator=(const RecordEntry&) = delete;
    // False when memory ran out: no block may be allocated for it.
    bool Ready() const { return room_ != nullptr; }

private:
    friend struct RecordEntryAccess;
    void* room_;
};

// What the record holds of a block: its size and the export call that took it (0: none,
// or kept across calls; see call_scope.h).
struct RecordedBlock {
    uint64_t size = 0;
    uint64_t call = 0;
    bool internal = false;  // from the system allocator whatever the setting (AllocateMemoryInternal)
};

// block (NULL is ignored) came from the allocator; entry must be Ready.
void RecordLibraryBlock(void* block, const RecordedBlock& facts, RecordEntry& entry);

// block, large enough, is handed out again for size bytes: it holds the larger of its
// sizes and stays the call's it was. False (nothing done) when the record lacks it.
bool KeepLibraryBlock(void* block, uint64_t size);

// The block is about to go back to the allocator (released or grown). True when it was
// recorded; *facts (when not NULL) then holds what the record held. NULL and unknown
// blocks are ignored.
bool ForgetLibraryBlock(void* block, RecordedBlock* facts);

// True when block is a live block of the library allocator; *size then holds its size.
bool FindLibraryBlock(const void* block, uint64_t* size);

// True when address lies inside a live block of the library (its start included); *start
// and *size then name that block.
bool FindLibraryBlockHolding(const void* address, const void** start, uint64_t* size);

// A live block taken by the call, or NULL when none is left; *internal tells its allocator.
void* AnyBlockOfCall(uint64_t call, bool* internal);

// Every live block of call `from` becomes one of call `to`.
void MoveBlocksToCall(uint64_t from, uint64_t to);

// The block (when recorded) is taken by no call any more.
void ReleaseBlockFromCall(const void* block);
