// lThreshold, the adaptive binarisation export; its codes are written beside the
// definition. *pDes is the caller's buffer of the 1-bit rows (OutImage.BW.BytesPerLine,
// or Pixel / 8 when 0, x Line bytes); it may be pSrc where the page's rows hold them.
// NULL, a block of the library smaller than that and another block that holds or overlaps
// the page are refused with SS_ILLEGALINPUTBUFFER / ERR_ILLEGALINPUTBUFFER and left as
// they are. With a Group 4 output (BW.Compression 1 or 2) *pDes must be a block the
// library handed out other than the page, and is not written: after success the code is
// in a new block (released with FreeMemory) and the block given has been released; any
// other block is refused the same way. After a failure *pDes is as given.
#pragma once

#include "veltro/c_interface.h"

#include "veltro/nidata.h"
#include "veltro/result_codes.h"

#ifdef __cplusplus
extern "C" {
#endif
int64_t lThreshold(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
#ifdef __cplusplus
}
#endif
