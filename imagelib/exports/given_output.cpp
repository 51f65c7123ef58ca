#include "imagelib/exports/given_output.h"

#include "imagelib/services/logger.h"
#include "imagelib/services/output_pointer.h"
#include "imagelib/services/tight_page.h"
#include "veltro/lifecycle_exports.h"

void GivenOutput::Settle(const ExportFrame& frame, const void* pSrc) const
{
    if (!pDes_ || !frame.Failed() || *pDes_ == given_) return;
    if (*pDes_ && *pDes_ != pSrc) FreeMemory(*pDes_);
    *pDes_ = given_;
}

bool CheckEngineOutput(ExportFrame& frame, const void* pSrc, void* const* pDes, int line)
{
    return CheckOutputBlock(frame, pSrc, pDes, false, line) && (!pDes || CheckNotSource(frame, *pDes, pSrc, line));
}

bool CheckNotSource(ExportFrame& frame, const void* output, const void* source, int line)
{
    if (!output || output != source) return true;
    MDBG(kLogExport, "", "", "[%s:%d] %s Error!!Illegal output buffer: *pDes=%p is a source\n", frame.File(), line,
         frame.Name(), output);
    frame.Fail(SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER);
    return false;
}

bool CheckPageRoom(ExportFrame& frame, const void* pSrc, const void* output, uint64_t need, int line)
{
    if (!output || output != pSrc) return true;
    const NIInImage& in = frame.Record()->InImage;
    if (need <= StrideOf(in) * (uint64_t(in.y) + in.Line)) return true;
    MDBG(kLogExport, "", "", "[%s:%d] %s Error!!Illegal output buffer: *pDes=pSrc, %llu bytes\n", frame.File(), line,
         frame.Name(), static_cast<unsigned long long>(need));
    frame.Fail(SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER);
    return false;
}
