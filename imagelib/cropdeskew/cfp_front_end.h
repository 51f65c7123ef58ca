// Entry of the continuous-form cutter for the library's exports: checks one strip's
// request, converts inches to lines, provides the page buffer and answers with the
// library's message code (returned) and status code (*pStatus).
#pragma once

#include <cstdint>

// *pDst NULL: a page is handed out in a new buffer of the library allocator, which the
// caller frees with FreeMemory; without a page *pDst stays NULL. A caller's own *pDst
// must hold cfpPageBufferBytes of this request. The page outputs are written only with
// a page.
long cfpContFormPaper(long lSide, long lDoFinished, long lDoCrop, long lDisableCutting, const uint8_t* pSrc,
                      uint8_t** pDst, long lBitsPerPixel, long lChannelSeq, long lDstChannelSeq, long lWidth,
                      long lHeight, long lBytesPerLine, long lXResolution, long lYResolution,
                      long* plDoGetDstImage, long* plDstWidth, long* plDstHeight, long* plDstBytesPerLine,
                      float fPaperLength, long lHolesNum, float fOverlappedT, float fOverlappedB, long* pStatus);

// Bytes of the tallest page of a request at the page's bits per pixel (the overlaps
// clamped to 0 .. 1 inch as the cutter takes them); 0 for lengths or a resolution the
// cutter refuses.
uint64_t cfpPageBufferBytes(long lWidth, long lDstBitsPerPixel, long lYResolution, float fPaperLength,
                            long lHolesNum, float fOverlappedT, float fOverlappedB);

// 1 while a document is in progress on the side, else 0.
int cfpCheckImage(int side);

// Drops the side's document. Side above 1: -4003 / -1013.
long cfpReset(long lSide, long* pStatus);
