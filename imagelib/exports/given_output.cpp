/*
 * Vets an output block before an engine writes to it, and undoes a failed call's change to *pDes.
 */
#include "imagelib/exports/given_output.h"

#include "imagelib/services/output_pointer.h"
#include "veltro/lifecycle_exports.h"

void GivenOutput::Settle(const ExportFrame& frame, const void* pSrc) const
{
    // After a success nothing is touched, so a block the engine made stays.
    if (!pDes_ || !frame.Failed() || *pDes_ == given_) return;
    if (*pDes_ && *pDes_ != pSrc) FreeMemory(*pDes_);
    *pDes_ = given_;
}

bool CheckEngineOutput(ExportFrame& frame, const void* pSrc, void* const* pDes, int line)
{
    return CheckOutputBlock(frame, pSrc, pDes, false, line) && (!pDes || CheckNotSource(frame, *pDes, pSrc, line));
}
