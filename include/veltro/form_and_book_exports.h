// The continuous-form and book-scan exports.
// Their codes (message / status), beside those of every export (result_codes.h):
//   SS_BITSUNSUPPORTED / ERR_NULLDESCRIPTOR         BookScanCorrection: pNi, pDes or
//                                                   pStatus NULL (the message alone)
//   SS_ILLEGALINPUTBUFFER / ERR_ILLEGALINPUTBUFFER  BookScanCorrection: pSrc NULL; a block
//                                                   refused as below
//   SS_NOTSUPPORT / ERR_ILLEGALDATA                 ContFormPaper: a ScanMode with the JPEG
//                                                   bit
//   SS_BITSUNSUPPORTED / ERR_BADSCANMODE            BookScanCorrection: ScanMode 0 or
//                                                   black and white
//   SS_BITSUNSUPPORTED / ERR_BITSUNSUPPORTED        BookScanCorrection: a depth other than
//                                                   8 or 24 bits, or not the mode's; both:
//                                                   a record that contradicts itself
//   SS_BITSUNSUPPORTED / ERR_ILLEGALDATA            an empty region
//   BookScanCorrection passes on its engine's failures with ERR_UNKNOWNFAIL;
//   ContFormPaper passes on the cutter's answers (result_codes.h).
#pragma once

#include "veltro/c_interface.h"

#include "veltro/nidata.h"
#include "veltro/result_codes.h"

#ifdef __cplusplus
extern "C" {
#endif
// Cuts continuous form paper into pages: the form of one side (ScanType and CurPages tell
// it) comes strip by strip, pSrc and Line one strip, in the record of its first strip
// (width, mode, resolution); lFinished 1 marks its end. A call hands out at most one page
// (*plDoGetImage 1, ImageWidth x ImageHeight), so a strip may complete more pages than
// its call hands out; they wait. A call with pDes given and pSrc NULL adds no lines (Line
// and BytesPerLine are not read) and hands out the next page waiting, so a caller takes
// every page thus: after each strip, calls without a strip until *plDoGetImage stays 0;
// after the last strip, given with lFinished 1, the same calls with lFinished 1, which
// cut the rest of the form and free the side once nothing is left. The pages are the same
// whatever the strips' heights. A call that fails leaves the form as it was before the
// call: the same call given again answers what it would have. The library cannot tell a
// new job's first strip from the next strip of a form in progress, so a caller drops a
// form thus, answered with 0: pDes and pSrc NULL drop the form of the record's side, pNi
// NULL the forms of both sides. It must drop them when a job ends before its forms are
// freed (cancelled, or left after a failed call), or the next job's strips continue them.
// The last TerminateLib drops both sides' forms: the next strip starts a new one. With
// pSrc given and pDes NULL a call does nothing. With pDes, a finished page comes in a new
// block of the library when *pDes is NULL (released with FreeMemory), else it is written
// into the block *pDes holds, which must hold the tallest page of the request: lines of
// Pixel x the page's bits per pixel / 8 bytes, as many as the top overlap + the larger of
// (fPaperLength + 0.24 inch) and (1.2 x fPaperLength + fPaperLength / lHolesNum) + 0.2
// inch + the bottom overlap give at YRes (overlaps taken between 0 and 1 inch). A block
// of the library smaller than that, the strip itself or a block that holds it is refused
// with SS_ILLEGALINPUTBUFFER / ERR_ILLEGALINPUTBUFFER. On failure *pDes is as given.
int64_t ContFormPaper(const void* pSrc, void** pDes, NIDATA* pNi, int64_t* plDoGetImage, int64_t* pStatus,
                      int64_t lFinished, float fPaperLength, int64_t lHolesNum, float fOverlappedT,
                      float fOverlappedB);
// The corrected page, Pixel x Line in the page's mode with tight rows, comes in a new
// block of the library when *pDes is NULL (released with FreeMemory), else it is written
// into the block *pDes holds, which must hold Line x (Pixel x BitsPerPixel / 8) bytes and
// may be pSrc itself; a block of the library smaller than that, or one that holds the
// page without being it, is refused with SS_ILLEGALINPUTBUFFER / ERR_ILLEGALINPUTBUFFER.
// On failure *pDes is as given.
int64_t BookScanCorrection(const void* pSrc, void** pDes, NIDATA* pNi, void* pUnused, int64_t* pStatus);
#ifdef __cplusplus
}
#endif
