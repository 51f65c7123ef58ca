/*
 * Decides before the engine writes whether the block in *pDes holds its rows, growing it only for
 * coded output.
 */
#include "imagelib/exports/coded_output.h"

#include "imagelib/services/allocator.h"
#include "imagelib/services/block_registry.h"
#include "imagelib/services/output_pointer.h"

bool CheckCodedOutput(ExportFrame& frame, const void* pSrc, void** pDes, bool coded, uint64_t need, int line)
{
    if (coded && !CheckOutputBlock(frame, pSrc, pDes, false, line)) return false;
    uint64_t size = 0;
    // A pointer that is no library block has no known size, so it passes unmeasured.
    if (!pDes || !FindLibraryBlock(*pDes, &size) || size >= need) return true;
    // The page is never moved under the engine that reads it.
    if (!coded || *pDes == pSrc) return CheckOutputRoom(frame, *pDes, need, line);
    void* grown = AllocateMemory(*pDes, need, 0);
    // *pDes still holds the old pointer here, so failure loses nothing.
    if (!grown) {
        frame.Fail(SS_LOWMEMORY, ERR_LOWMEMORY);
        return false;
    }
    *pDes = grown;
    return true;
}
