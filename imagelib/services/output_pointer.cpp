#include "imagelib/services/output_pointer.h"

#include <cinttypes>

#include "imagelib/services/block_registry.h"
#include "imagelib/services/logger.h"

namespace {

bool RefuseOutput(ExportFrame& frame, const void* block, int line)
{
    MDBG(kLogExport, "", "", "[%s:%d] %s Error!!Illegal output buffer: *pDes=%p\n", frame.File(), line, frame.Name(),
         block);
    frame.Fail(SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER);
    return false;
}

}  // namespace

bool CheckOutputBlock(ExportFrame& frame, const void* pSrc, void* const* pDes, bool inPlace, int line)
{
    if (!pDes || !*pDes || (inPlace && *pDes == pSrc) || IsLibraryBlock(*pDes)) return true;
    return RefuseOutput(frame, *pDes, line);
}

bool CheckOutputRoom(ExportFrame& frame, const void* block, uint64_t need, int line)
{
    uint64_t size = 0;
    if (!FindLibraryBlock(block, &size) || size >= need) return true;
    MDBG(kLogExport, "", "", "[%s:%d] %s Error!!Output buffer too small: %" PRIu64 " < %" PRIu64 "\n", frame.File(),
         line, frame.Name(), size, need);
    frame.Fail(SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER);
    return false;
}

bool IsLibraryBlock(const void* block) { return FindLibraryBlock(block, nullptr); }
