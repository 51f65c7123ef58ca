// Checks and output buffer shared by the whole-image entries (fixed-size cut-out and
// edge clean): the source's depth, sequence and geometry, the output's sequence and
// row length, and the output allocated when the caller gave none.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/engine_codes.h"

struct CdcImageCall {
    int64_t bits, srcSeq, dstSeq, width, height, srcBytesPerLine, xResolution, yResolution;
    int64_t doSetDstBytesPerLine, setDstBytesPerLine;
};

// {0, 0} when the call may go on; *dstBits receives the output's bits per pixel (8 for
// 8 source bits with sequence 0; 24 for sequences 1 and 3; 32 for 2, 4 and 5).
CdcMessage cdcCheckImageCall(const CdcImageCall& call, int64_t* dstBits);

// The output's bytes per line: the caller's when set, else its pixels back to back.
int64_t cdcOutputBytesPerLine(const CdcImageCall& call, int64_t dstBits);

// The caller's output buffer, or a new one of `size` bytes (owned then). {0, 0} when the
// call may write; -4001 / -1012 when memory runs out; -4007 / -1018 for a block of the
// library that holds fewer than `size` bytes (its size is known, so it is not written
// past); a block of the caller's must hold `size` bytes, as each entry's contract says.
CdcMessage cdcProvideOutput(uint8_t** pDst, uint64_t size, bool* owned);
// Frees an output this call allocated and nulls the caller's pointer.
void cdcReleaseOwnedOutput(uint8_t** pDst, bool owned);
