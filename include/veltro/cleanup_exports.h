// The clean-up exports: filter, form lines, punch holes and dot removal. After a failure
// *pDes is as given, and a block made for the call is released.
// Their codes (message / status), beside those of every export (result_codes.h):
//   SS_BITSUNSUPPORTED / ERR_NULLDESCRIPTOR         pNi NULL (PunchHoleRemoval: pStatus
//                                                   too, the message alone)
//   SS_ILLEGALINPUTBUFFER / ERR_ILLEGALINPUTBUFFER  pSrc or pDes NULL, a block refused
//                                                   as below
//   SS_BITSUNSUPPORTED / ERR_BADSCANMODE            DoFilter, PunchHoleRemoval: ScanMode 0
//                                                   or black and white
//   SS_BITSUNSUPPORTED / ERR_BITSUNSUPPORTED        DoDespeckle: ScanMode above 1;
//                                                   FormLinesRemoval: ScanMode not 1;
//                                                   PunchHoleRemoval: not 8 or 24 bits; DoFilter,
//                                                   DoDespeckle, PunchHoleRemoval: a record
//                                                   that contradicts itself
//   SS_BITSUNSUPPORTED / ERR_ILLEGALDATA            an empty region; DoFilter: a size the
//                                                   filters cannot take
//   SS_NOTSUPPORT / ERR_BADSCANMODE                 DoFilter: not 8, 24 or 32 bits
//   SS_ILLEGALDATA / ERR_ILLEGALDATA                FormLinesRemoval: a record that
//                                                   contradicts itself, a line type other
//                                                   than 1, 2, 3, a length below -1, a
//                                                   BytesPerLine short of the width or above
//                                                   65535, a page past 4 GiB, or a page the
//                                                   engine refuses; DoDespeckle: a page its
//                                                   engine refuses
//   SS_NOTSUPPORT / ERR_NOTSUPPORT                  DoDespeckle: a page its engine does not
//                                                   handle
//   SS_BITSUNSUPPORTED / ERR_UNKNOWNFAIL            PunchHoleRemoval: XRes outside 50 to
//                                                   1200 dpi (any other failure of its
//                                                   engine comes with ERR_UNKNOWNFAIL; a
//                                                   failed allocation answers SS_LOWMEMORY /
//                                                   ERR_LOWMEMORY, as every export's does)
#pragma once

#include "veltro/c_interface.h"

#include "veltro/nidata.h"
#include "veltro/result_codes.h"

#ifdef __cplusplus
extern "C" {
#endif
// DoFilter, FormLinesRemoval and PunchHoleRemoval: *pDes NULL receives the cleaned page
// in a new block (released with FreeMemory); *pDes == pSrc has it over the page's own
// rows where they hold it. A caller's block must hold the page's Line rows: the filter
// and form lines at the page's own stride (BytesPerLine, at least a row of pixels; form
// lines leave the bits and bytes past the width paper), punch holes at Pixel x
// BitsPerPixel / 8 bytes rounded up. A block of the library smaller than that, or another
// block that holds or overlaps the page, is refused with SS_ILLEGALINPUTBUFFER /
// ERR_ILLEGALINPUTBUFFER and left as it is.
int64_t DoFilter(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
int64_t FormLinesRemoval(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
int64_t PunchHoleRemoval(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
// DoDespeckle, dot removal on a 1-bit page: *pDes NULL receives the result in a new block
// of tight rows (released with FreeMemory). A block the library handed out is not written:
// the result comes in a new block as for NULL, and the block given is released once the
// call has succeeded. *pDes == pSrc has the result over the region in the page's own rows
// (BW.BytesPerLine then the page's stride). Any other block, a pointer into a block of the
// library too, is refused with SS_ILLEGALINPUTBUFFER / ERR_ILLEGALINPUTBUFFER and left as it is.
int64_t DoDespeckle(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
#ifdef __cplusplus
}
#endif
