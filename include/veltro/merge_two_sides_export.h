// The two-side merge export: front (pSrc) and rear (pSrc2) of one duplex sheet, both
// described by pNi, merged into one image in *pDes. *pDes NULL: the merged image comes
// in a new block of the library (released with FreeMemory). Otherwise it is written into
// the block *pDes holds. A caller's block is taken to hold the bytes the record's
// ImageWidth x ImageHeight state at the output's depth (those an earlier merge wrote
// back); a merge larger than that is refused, the block unwritten: sheets of one size
// merge to other sizes when their skew or content differs, so a block sized by an
// earlier merge holds the next sheet's merge only when that is no larger. A block of the
// library smaller than the merge, either side itself or a block that holds or overlaps
// either side is refused alike. Refusals are SS_ILLEGALINPUTBUFFER /
// ERR_ILLEGALINPUTBUFFER, before the block is written; on failure *pDes is as given.
// The job's first sheet (CurPages 1 or 2) starts the job's settings and backing; so does
// the first call after the last TerminateLib, as in a library just opened. A call that
// fails leaves the job as it found it: given again, it answers what it would have. Each
// call hands out its own sheet; what the job keeps across sheets (its settings, the
// engines' state) needs no drop: it ends with the next job's first sheet or the last
// TerminateLib. A merge job's sheets are its own: DeskewCropCont and
// GetDeskewCropContImage, DeskewCrop, SwitchBackground or JPEG crop calls between two
// Merge2Side calls do not change what the next sheet answers, and a Merge2Side call
// leaves nothing for a DeskewCropCont job.
// Its codes (message / status), beside those of every export (result_codes.h):
//   SS_BITSUNSUPPORTED / ERR_NULLDESCRIPTOR         pNi NULL
//   SS_ILLEGALINPUTBUFFER / ERR_ILLEGALINPUTBUFFER  pSrc, pSrc2 or pDes NULL, a block
//                                                   refused as above
//   SS_BITSUNSUPPORTED / ERR_BADSCANMODE            ScanMode 0 or black and white
//   SS_BITSUNSUPPORTED / ERR_BITSUNSUPPORTED        OutImage.Merge2Side bit 0 clear, or a
//                                                   record that contradicts itself
//   SS_BITSUNSUPPORTED / ERR_ILLEGALDATA            an empty region; a 1-bit merged row
//                                                   longer than BW.BytesPerLine can state
//   SS_NOTSUPPORT / ERR_ILLEGALDATA                 ScanType other than 2
//   and the merge engine's answers (result_codes.h).
#pragma once

#include "veltro/c_interface.h"

#include "veltro/nidata.h"
#include "veltro/result_codes.h"

#ifdef __cplusplus
extern "C" {
#endif
int64_t Merge2Side(const void* pSrc, void** pDes, NIDATA* pNi, const void* pSrc2, int64_t* pStatus);
#ifdef __cplusplus
}
#endif
