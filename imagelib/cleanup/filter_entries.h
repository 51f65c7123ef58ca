// The page filters behind DoFilter: strength 0..15 and the page's resolution pick the
// worker's amount and kernel size. Return the message code and write the status.
// *pDst NULL: a destination of lHeight x lBytesPerLine bytes is allocated (released
// again on failure); otherwise *pDst (possibly pSrc) is written.
#pragma once

#include <cstdint>

#define F_ENTRY_ARGS                                                                          \
    const uint8_t *pSrc, uint8_t **pDst, int64_t lBitsPerPixel, uint64_t lChannelSeq,            \
        int64_t lWidth, int64_t lHeight, int64_t lBytesPerLine, int64_t lXResolution,             \
        int64_t lYResolution

int64_t fBlur(F_ENTRY_ARGS, uint8_t byFilter, int64_t* pStatus);
int64_t fSharpen(F_ENTRY_ARGS, uint8_t byFilter, int64_t* pStatus);
int64_t fUnsharpMask(F_ENTRY_ARGS, uint8_t bySensitivity, int64_t* pStatus);

// Kernel radius for a page: 3 up to 200 dpi on average, one more per 200 dpi, at most 7.
int FilterRadiusFor(int64_t xResolution, int64_t yResolution);

// AllocateMemory / AllocateMemoryInternal with flags 0 (the filter module's wrappers).
void* fAllocateRetryExt(void* block, uint64_t size);
void* fAllocateRetry(void* block, uint64_t size);
