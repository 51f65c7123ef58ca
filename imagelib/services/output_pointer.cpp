#include "imagelib/services/output_pointer.h"

#include "imagelib/services/logger.h"

bool CheckFreshOutput(ExportFrame& frame, const void* pSrc, void* const* pDes, bool inPlace, int line)
{
    if (!pDes || !*pDes || (inPlace && *pDes == pSrc)) return true;
    MDBG(kLogExport, "", "", "[%s:%d] %s Error!!Illegal output buffer: *pDes=%p\n", frame.File(), line, frame.Name(),
         *pDes);
    frame.Fail(SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER);
    return false;
}
