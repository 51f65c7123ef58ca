// The blocks the library allocator has handed out and not yet released, with the size
// each holds. Exports that may free, grow or reuse a caller's *pDes ask it first: a block
// of the library is taken at its known size, anything else is refused untouched. Kept
// always (with the system allocator and with the application's functions), under a lock,
// since the driver's pipeline threads allocate concurrently.
//
// A thread changes the record only for blocks it holds: a block enters it after the
// allocator has handed it over and leaves it before the allocator may take it back (also
// for a growth). An address one thread gives back and another is handed at once is then
// never dropped or overwritten by the thread that gave it back, without holding the lock
// around the allocator call. A block being grown is absent until its growth returns.
#pragma once

#include <cstdint>

// block (NULL is ignored) came from the allocator for size bytes.
void RecordLibraryBlock(void* block, uint64_t size);

// block, large enough, is handed out again for size bytes: it holds the larger of its sizes.
void KeepLibraryBlock(void* block, uint64_t size);

// The block is about to go back to the allocator (released or grown). True when it was
// recorded; *size (when not NULL) then holds its size. NULL and unknown blocks are ignored.
bool ForgetLibraryBlock(void* block, uint64_t* size);

// True when block is a live block of the library allocator; *size then holds its size.
bool FindLibraryBlock(const void* block, uint64_t* size);

// True when address lies inside a live block of the library (its start included); *start
// and *size then name that block.
bool FindLibraryBlockHolding(const void* address, const void** start, uint64_t* size);
