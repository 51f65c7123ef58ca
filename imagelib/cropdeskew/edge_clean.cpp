// Edge clean of a whole image.
#include "imagelib/cropdeskew/edge_clean.h"

#include <algorithm>
#include <climits>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/dark_border_erosion.h"
#include "imagelib/cropdeskew/image_call_checks.h"
#include "imagelib/cropdeskew/sequence_copy.h"

namespace {

// Cleans the borders of an image, either in place or on a copy. cdcEdgeClean checks the call,
// provides the output, copies the source into it in the wanted channel sequence and runs
// KZEdgeClean on that copy, so the source is only read. KZEdgeClean limits the margins, checks the
// numbers and hands the work to cdcErodeDarkBorder. In cdcEdgeClean a nonzero result.message makes
// the later steps fall through to the common exit.
constexpr uint32_t kLogEntry = 0x80000002;

// A margin of 0 therefore does not switch an edge off: at 300 dpi it still covers 6 pixels, and no
// request covers more than 150.
double clampFill(double inches) { return std::clamp(inches, 0.02, 0.5); }

}  // namespace

// Margins come in the order top, left, right, bottom, with height after them, while cdcEdgeClean
// takes top, bottom, left, right. All are doubles, so a swapped pair compiles without complaint.
int32_t KZEdgeClean(int32_t adaptive, uint8_t* image, int64_t depth, int64_t channels, int64_t channelSeq,
                    int64_t width, double fillTop, double fillLeft, double fillRight, double fillBottom, int64_t height,
                    int64_t bytesPerLine, int64_t xResolution, int64_t yResolution)
{
    CDC_LOG(0x80000003, "[%s:%d] %s In\n");
    fillTop = clampFill(fillTop);
    fillLeft = clampFill(fillLeft);
    fillRight = clampFill(fillRight);
    fillBottom = clampFill(fillBottom);
    // The upper bounds keep the narrowing casts in the erosion call from changing a value.
    if (width <= 0 || !image || bytesPerLine <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX ||
        bytesPerLine > INT32_MAX) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        return kCdcWrongParameters;
    }
    if (depth != 8 || channelSeq < 0 || channelSeq > 5 || (channels != 3 && channels != 1 && channels != 4) ||
        xResolution < 50 || yResolution < 50 || xResolution > INT32_MAX || yResolution > INT32_MAX) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        return kCdcNotSupported;
    }
    const int32_t sides[4] = {1, 1, 1, 1};
    const uint8_t noColour[3] = {0, 0, 0};
    return cdcErodeDarkBorder(adaptive ? 1 : 0, sides, 0, 0, noColour, image, fillTop, fillLeft, fillRight,
                              fillBottom, nullptr, 8, int32_t(channels), int32_t(channelSeq), int32_t(width),
                              int32_t(height), int32_t(bytesPerLine), 0, int32_t(xResolution), int32_t(yResolution), 0,
                              0);
}

// Once plStatus is known to be non-null, every path reaches the single exit that writes it and
// returns the message.
int64_t cdcEdgeClean(int64_t lAdaptiveMode, const uint8_t* pSrc, uint8_t** pDst, int64_t lSrcBitsPerPixel,
                     int64_t lSrcChannelSeq, int64_t lDstChannelSeq, double dEdgeFill_Top, double dEdgeFill_Bottom,
                     double dEdgeFill_Left, double dEdgeFill_Right, int64_t lWidth, int64_t lHeight,
                     int64_t lSrcBytesPerLine, int64_t lDoSetDstBytesPerLine, int64_t lSetDstBytesPerLine,
                     int64_t lResolutionX, int64_t lResolutionY, int64_t* plStatus)
{
    CDC_LOG(kLogEntry, "[%s:%d] %s In\n");
    CDC_LOG(kLogEntry, "[%s:%d] %s In: dEdgeFill_Top=%f, dEdgeFill_Bottom=%f, dEdgeFill_Left=%f, dEdgeFill_Right=%f\n",
            dEdgeFill_Top, dEdgeFill_Bottom, dEdgeFill_Left, dEdgeFill_Right);
    // With nowhere to put a status, this is the one return that writes none.
    if (!plStatus) return -4003;
    const CdcImageCall call{lSrcBitsPerPixel, lSrcChannelSeq, lDstChannelSeq, lWidth, lHeight, lSrcBytesPerLine,
                            lResolutionX,     lResolutionY,   lDoSetDstBytesPerLine, lSetDstBytesPerLine};
    int64_t dstBits = 0;
    CdcMessage result{0, 0};
    // The pointers are tested here because the call record passed to cdcCheckImageCall holds only
    // numbers.
    if (!pDst || !pSrc) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        result = kCdcNullArgument;
    } else {
        result = cdcCheckImageCall(call, &dstBits);
    }
    // Tells a buffer allocated here from one the caller supplied, so that a failure releases only
    // the former.
    bool owned = false;
    // The row length is worked out only from numbers that passed the check; after a failure the 0
    // is never used.
    const int64_t dstBytesPerLine = result.message == 0 ? cdcOutputBytesPerLine(call, dstBits) : 0;
    // Both factors are widened first, so the product is formed in 64 bits: 3300 rows of 7650 bytes
    // ask for 25,245,000.
    if (result.message == 0) result = cdcProvideOutput(pDst, uint64_t(lHeight) * uint64_t(dstBytesPerLine), &owned);
    if (result.message == 0) {
        const CdcRaster from{pSrc, int32_t(lSrcBitsPerPixel / 8), int32_t(lSrcChannelSeq), lSrcBytesPerLine};
        const int32_t dstChannels = int32_t(dstBits / 8);
        if (cdcCopyBetweenSequences(from, *pDst, dstChannels, int32_t(lDstChannelSeq), dstBytesPerLine, 0, 0, lWidth,
                                    lHeight) != kCdcOk) {
            result = kCdcBadArgument;
        } else {
            // From here on the layout is that of the copy: destination channels, sequence and row
            // length, not the source's.
            const int32_t rc =
                KZEdgeClean(lAdaptiveMode ? 1 : 0, *pDst, 8, dstChannels, lDstChannelSeq, lWidth, dEdgeFill_Top,
                            dEdgeFill_Left, dEdgeFill_Right, dEdgeFill_Bottom, lHeight, dstBytesPerLine, lResolutionX,
                            lResolutionY);
            // These results count as success with status -1024, and the output is kept. The test
            // must precede rc < 0, or -102 would become a failure and an owned output would be
            // released.
            if (rc == 2 || rc == 102 || rc == -102)
                result = {0, -1024};
            else if (rc < 0)
                result = cdcFailureMessage(rc);
        }
        // A buffer supplied by the caller stays in place after a failure and may already hold
        // copied pixels.
        if (result.message != 0) cdcReleaseOwnedOutput(pDst, owned);
    }
    *plStatus = result.status;
    CDC_LOG(kLogEntry, "[%s:%d] %s Out: *plStatus=%d\n", int(result.status));
    CDC_LOG(kLogEntry, "[%s:%d] %s MSGOut: %d\n", int(result.message));
    return result.message;
}
