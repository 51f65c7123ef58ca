// The blocks the library allocator has handed out and not yet released, with the size
// each holds. Exports that may free, grow or reuse a caller's *pDes ask it first: a block
// of the library is taken at its known size, anything else is refused untouched. Kept
// always (with the system allocator and with the application's functions), under a lock,
// since the driver's pipeline threads allocate concurrently.
#pragma once

#include <cstdint>

// newBlock came from the allocator for at least size bytes, in place of oldBlock when
// oldBlock is not NULL (a growth: moved, or kept and then holding the larger size).
void RecordLibraryBlock(void* oldBlock, void* newBlock, uint64_t size);

// The block goes back to the allocator; NULL and unknown blocks are ignored.
void ForgetLibraryBlock(void* block);

// True when block is a live block of the library allocator; *size then holds its size.
bool FindLibraryBlock(const void* block, uint64_t* size);

// True when address lies inside a live block of the library (its start included); *start
// and *size then name that block.
bool FindLibraryBlockHolding(const void* address, const void** start, uint64_t* size);
