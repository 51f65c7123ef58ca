/*
 * Both checks look a block up in the registry of live library blocks. A failed check formats its
 * detail text and returns the false that RefuseOutputBlock gives after setting the frame's result.
 */
#include "imagelib/services/output_pointer.h"

#include <cstdio>

#include "imagelib/services/block_registry.h"
#include "imagelib/services/output_step.h"

namespace {

// detail: printf text after "Illegal output buffer: " with one argument.
template <typename Value>
bool RefuseOutput(ExportFrame& frame, int line, const char* detail, Value value)
{
    char text[96];
    std::snprintf(text, sizeof text, detail, value);
    return RefuseOutputBlock(frame, line, text);
}

}  // namespace

bool CheckOutputBlock(ExportFrame& frame, const void* pSrc, void* const* pDes, bool inPlace, int line)
{
    // The null tests come first because the later ones read *pDes.
    if (!pDes || !*pDes || (inPlace && *pDes == pSrc) || IsLibraryBlock(*pDes)) return true;
    return RefuseOutput(frame, line, "*pDes=%p", *pDes);
}

bool CheckOutputRoom(ExportFrame& frame, const void* block, uint64_t need, int line)
{
    uint64_t size = 0;
    // An unregistered block passes whatever need is; a library block of exactly need bytes passes
    // too.
    if (!FindLibraryBlock(block, &size) || size >= need) return true;
    return RefuseOutput(frame, line, "%llu bytes needed", static_cast<unsigned long long>(need));
}

bool IsLibraryBlock(const void* block) { return FindLibraryBlock(block, nullptr); }
