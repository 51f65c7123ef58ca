// lThreshold, the adaptive binarisation export. *pDes is the caller's buffer of the 1-bit rows (OutImage.BW.BytesPerLine,
// or Pixel / 8 when 0, x Line bytes); it may be pSrc where the page's rows hold them.
// NULL, a block of the library smaller than that and another block that holds or overlaps
// the page are refused with SS_ILLEGALINPUTBUFFER / ERR_ILLEGALINPUTBUFFER and left as
// they are. With a Group 4 output (BW.Compression 1 or 2) *pDes must be a block the
// library handed out other than the page, and is not written: after success the code is
// in a new block (released with FreeMemory) and the block given has been released; any
// other block is refused the same way. After a failure *pDes is as given.
// Its codes (message / status), beside those of every export (result_codes.h):
//   SS_BITSUNSUPPORTED / ERR_NULLDESCRIPTOR         pNi or pStatus NULL (without pStatus
//                                                   the message alone)
//   SS_ILLEGALINPUTBUFFER / ERR_ILLEGALINPUTBUFFER  pSrc, pDes or *pDes NULL, a block
//                                                   refused as above
//   SS_BITSUNSUPPORTED / ERR_BADSCANMODE            ScanMode 0 or black and white
//   SS_BITSUNSUPPORTED / ERR_BITSUNSUPPORTED        no gray or colour bit in ScanMode
//   SS_NOTSUPPORT / ERR_BITSUNSUPPORTED             a depth other than 8, 24 or 32 bits,
//                                                   more than 3 samples, or a record whose
//                                                   mode, depth and BytesPerLine disagree
//   SS_NOTSUPPORT / ERR_NOTSUPPORT                  an OutMode without bit 0 (0 is taken
//                                                   as 1 and written back); a Group 4 code
//                                                   longer than the size bytes hold
//   SS_BITSUNSUPPORTED / ERR_ILLEGALDATA            an empty region; BW.BytesPerLine 0
//                                                   with a row longer than it can state
//   SS_ILLEGALDATA / ERR_ILLEGALDATA                a region smaller than the engine's
//                                                   cell (BW.Mode 2)
//   SS_PROCESSFAIL / ERR_PROCESSFAIL                the engine's work area came out wrong
//   SS_SUCCESS / ERR_PROCESSFAIL                    the 1-bit rows could not all be
//                                                   packed (written as far as they went)
//   SS_BITSUNSUPPORTED / ERR_BADVALUE               the Group 4 coder refused the page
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
