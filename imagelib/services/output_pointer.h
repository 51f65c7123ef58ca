// Checks of *pDes for the exports not yet on the output step (output_step.h), which
// takes their place export by export. The library allocator records every block it has handed out (block_registry.h), so an export whose contract
// frees, grows, reuses or replaces *pDes takes a block of the library at its known size
// and refuses any other: it neither knows a foreign block's size nor may it release it.
#pragma once

#include <cstdint>

#include "imagelib/services/export_frame.h"
#include "imagelib/services/output_step.h"

// For exports that free, grow, reuse or replace *pDes: NULL, the page itself where the
// export works in place (inPlace), or a live block of the library allocator pass;
// anything else is refused with -4007 / -1018 and left as it is.
bool CheckOutputBlock(ExportFrame& frame, const void* pSrc, void* const* pDes, bool inPlace = false,
                      int line = __builtin_LINE());

// A block of the library that the export writes as it is must hold need bytes: a smaller
// one is refused with -4007 / -1018 before anything is written. Other blocks (NULL, a
// caller's block of the size the export's header states) pass.
bool CheckOutputRoom(ExportFrame& frame, const void* block, uint64_t need, int line = __builtin_LINE());

// True when block is a live block of the library allocator.
bool IsLibraryBlock(const void* block);
