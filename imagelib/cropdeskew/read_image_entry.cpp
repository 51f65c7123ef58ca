// The entry of the output step: checks against the pending output size, the output
// buffer, the result mapping and the packing of the rows.
#include <cstring>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/image_call_checks.h"
#include "imagelib/cropdeskew/engine_codes.h"
#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/cropdeskew/output_step.h"
#include "imagelib/cropdeskew/scan_info.h"
#include "imagelib/cropdeskew/sequence_copy.h"

namespace {

constexpr uint32_t kLogEntry = 0x80000002;

// Output bits of a source depth and output sequence; 0 for a combination not made.
int64_t outputBits(int64_t srcBits, int64_t dstSeq)
{
    // An 8-bit source can go to sequence 0 alone; the 0 returned for other sequences makes the
    // caller report a bad depth.
    if (srcBits == 8 && dstSeq != 0) return 0;
    return 8 * cdcSequenceChannels(dstSeq);
}

// Rows written at the producer's width move down so that they lie back to back.
void packRows(uint8_t* image, int64_t rows, int64_t fromBytesPerLine, int64_t toBytesPerLine)
{
    if (fromBytesPerLine == toBytesPerLine) return;
    // Row 0 is already in place. Going upwards keeps sources intact when rows shrink: from 300 to
    // 250 bytes, row 1 moves from 300 to 250 and ends at 500, before row 2 begins at 600. Source
    // and target of one row can overlap, hence memmove.
    for (int64_t row = 1; row < rows; ++row)
        std::memmove(image + row * toBytesPerLine, image + row * fromBytesPerLine, size_t(toBytesPerLine));
}

}  // namespace

// Two outcomes run side by side: result is what the caller gets, rc decides about the reset. A bad
// output sequence or a failed output buffer sets result and leaves rc at 1, so the engine is not
// reset for it.
int64_t cdcReadImage(const uint8_t* pSrc, const uint8_t* pSrcReq, uint8_t** pDst, int64_t lSrcBitsPerPixel,
                     int64_t lSrcChannelSeq, int64_t lDstChannelSeq, int64_t lSrcWidth, int64_t lSrcHeight,
                     int64_t lSrcHeightReq, int64_t lSrcBytesPerLine, int64_t lXResolution, int64_t lYResolution,
                     int64_t* plDstWidth, int64_t* plDstHeight, int64_t* plStatus)
{
    CDC_LOG(kLogEntry, "[%s:%d] %s In\n");
    CDC_LOG(kLogEntry, "[%s:%d] %s In: pSrc=%p\n", static_cast<const void*>(pSrc));
    CDC_LOG(kLogEntry, "[%s:%d] %s In: pSrcReq=%p, lSrcHeightReq=%ld\n", static_cast<const void*>(pSrcReq),
            long(lSrcHeightReq));
    CDC_LOG(kLogEntry, "[%s:%d] %s In: lSrcBitsPerPixel=%ld, lSrcChannelSeq=%ld, lDstChannelSeq=%ld\n",
            long(lSrcBitsPerPixel), long(lSrcChannelSeq), long(lDstChannelSeq));
    CDC_LOG(kLogEntry, "[%s:%d] %s In: lSrcWidth=%ld, lSrcHeight=%ld, lSrcBytesPerLine=%ld\n", long(lSrcWidth),
            long(lSrcHeight), long(lSrcBytesPerLine));
    // This exit comes before everything else: no reset, no sizes written, and the two mode
    // switches at the end keep their values.
    if (!plStatus) return -4003;
    CDCModule& module = cdcModule();
    CdcMessage result{0, 0};
    int32_t rc = 1;  // the reset decision: 0 or less resets the engine
    bool owned = false;
    const int64_t bits = lSrcBitsPerPixel;
    // The pending output size must be set before this call, since the output row length and buffer
    // size are computed from it.
    if (module.pendingOutWidth <= 0 || module.pendingOutHeight <= 0) {
        result = kCdcBadArgument;
        rc = -7;
    } else if (!pDst || !pSrc) {
        result = kCdcNullArgument;
        rc = -2;
    } else if (bits != 8 && bits != 24 && bits != 32) {
        result = kCdcBadDepth;
        rc = -4;
    } else if (lSrcWidth <= 0 || lSrcHeight <= 0 || lXResolution <= 0 || lYResolution <= 0 ||
               lSrcBytesPerLine < (lSrcWidth * bits + 7) / 8) {
        // This also catches rows too short for their pixels: 100 pixels of 24 bits need (2400 + 7)
        // / 8 = 300 bytes.
        result = kCdcBadArgument;
        rc = -4;
    }
    if (rc <= 0) CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");

    const int64_t dstBits = rc > 0 ? outputBits(bits, lDstChannelSeq) : 0;
    if (rc > 0 && (lDstChannelSeq < 0 || lDstChannelSeq > 5 || dstBits == 0)) result = kCdcBadDepth;
    // This row length comes from the pending width, before the output step replaces it with the
    // real one; packRows later needs it as the distance between the rows as written.
    const int64_t dstBytesPerLine = module.pendingOutWidth * dstBits / 8;
    if (rc > 0 && result.message == 0)
        result = cdcProvideOutput(pDst, uint64_t(module.pendingOutHeight) * uint64_t(dstBytesPerLine), &owned);
    if (rc > 0 && result.message == 0) {
        // Requested lines count when both the pointer and a positive height are given; otherwise
        // null and 0 go on together.
        const bool hasLines = pSrcReq && lSrcHeightReq > 0;
        int64_t width = 0, height = 0;
        rc = KZReadCDCImage(pSrc, hasLines ? pSrcReq : nullptr, *pDst, 8, int32_t(bits / 8), int32_t(lSrcChannelSeq),
                            int32_t(lDstChannelSeq), int32_t(lSrcWidth), int32_t(lSrcHeight),
                            hasLines ? int32_t(lSrcHeightReq) : 0, int32_t(lSrcBytesPerLine),
                            int32_t(dstBytesPerLine), &width, &height, nullptr);
        module.pendingOutWidth = width;
        module.pendingOutHeight = height;
        const bool delivered = *pDst && width > 0 && height > 0;
        // Both signs give the same message, but -102 also passes the rc test below and resets the
        // engine.
        if (rc == 102 || rc == -102) {
            result = delivered ? CdcMessage{0, 0} : CdcMessage{-4005, -1015};
            if (!delivered) module.pendingOutWidth = module.pendingOutHeight = 0;
        } else if (rc == 2) {
            // Message 0 with a status of its own: the call succeeds, and a delivered image is
            // still packed.
            result = {0, -1024};
        } else if (rc >= 0) {
            result = {0, 0};
        } else {
            result = cdcFailureMessage(rc);
            // Other failures keep the size the output step gave back, which is then reported to
            // the caller.
            if (result.message == -4000) module.pendingOutWidth = module.pendingOutHeight = 0;
            cdcReleaseOwnedOutput(pDst, owned);
        }
        if (result.message == 0 && delivered) packRows(*pDst, height, dstBytesPerLine, width * dstBits / 8);
    }
    // A return of 0 from the output step counts as success in result and yet resets the engine
    // here.
    if (rc <= 0) {
        CDC_LOG(kLogEntry, "[%s:%d] %s Reset CDC function.\n");
        KZResetCDC();
    }
    if (plDstWidth) *plDstWidth = module.pendingOutWidth;
    if (plDstHeight) *plDstHeight = module.pendingOutHeight;
    CDC_LOG(kLogEntry, "[%s:%d] %s Out: *plDstWidth=%ld, *plDstHeight=%ld\n", long(module.pendingOutWidth),
            long(module.pendingOutHeight));
    *plStatus = result.status;
    CDC_LOG(kLogEntry, "[%s:%d] %s Out: *plStatus=%d\n", int(result.status));
    // Both switches go back to 0 on success and failure alike, so a caller has to set them again
    // for the next page.
    cdcSetBgSwitchMode(0);
    cdcSetPageMode(0);
    CDC_LOG(kLogEntry, "[%s:%d] %s MSGOut: %d\n", int(result.message));
    return result.message;
}
