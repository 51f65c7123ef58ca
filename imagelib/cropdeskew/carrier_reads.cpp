// The carrier-sheet layer's two output steps: one side's image, or the merged page.
#include "imagelib/cropdeskew/carrier_algorithm.h"

#include <algorithm>

#include "imagelib/cropdeskew/carrier_merge_compose.h"
#include "imagelib/cropdeskew/carrier_sheet_state.h"
#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/edge_clean.h"
#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/cropdeskew/output_step.h"
#include "imagelib/cropdeskew/page_without_document.h"

namespace {

// Both steps write into a buffer supplied by the caller, and nIsMergeMode decides which of them
// may run: reading a side is refused while it is on, composing while it is off. A side is either
// copied in pass-through mode or produced by KZReadCDCImage. The merged page is built from the two
// image slots, which are reset straight afterwards, and then optionally edge-cleaned in place.
// Each public function selects current side 1 for the duration of the work and side 0 again at its
// end.
constexpr uint32_t kLogLayer = 0x80000003;

int32_t wrongSequence()
{
    CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong calling sequence.\n");
    return kCdcsWrongSequence;
}

int32_t readSide(const uint8_t* pSrc, const uint8_t* pSrcReq, uint8_t* pDst, int32_t depth, int32_t channels,
                 int32_t srcChannelSeq, int32_t dstChannelSeq, int32_t width, int32_t height, int32_t requestHeight,
                 int32_t srcBytesPerLine, int32_t dstBytesPerLine, int64_t* widthOut, int64_t* heightOut,
                 int32_t* cutCornersOut)
{
    if (cdcsSettings().nIsMergeMode) return wrongSequence();
    // The unsigned comparison refuses both ends at once: a sequence of -1 becomes a huge number
    // and fails just as 6 does.
    if (depth != 8 || (channels != 1 && channels != 3 && channels != 4) || uint32_t(srcChannelSeq) > 5 ||
        uint32_t(dstChannelSeq) > 5) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        return kCdcNotSupported;
    }
    // A missing buffer matters only when record set 1 is meant to give output. The result is still
    // kCdcOk and no size is reported, so the caller has to recognise this case by its own preset
    // size.
    if (cdcRecordSet(1).info.IsNoOutput == 0 && (dstBytesPerLine <= 0 || !pDst)) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!! No output image buffer.\n");
        return kCdcOk;
    }
    if (cdcsSettings().nIsPassThrough) {
        CDC_LOG(kCdcLogInner, "[%s:%d] %s cdcResetCDCPage\n");
        // The output block holds the page size stored by the strip call; a fetch that
        // brings a larger page gets only that much of it copied.
        const int32_t columns = int32_t(std::min<int64_t>(width, cdcsDstWidth()));
        // With 2600 source columns and a stored width of 2480, only 2480 columns are copied. This
        // branch leaves widthOut, heightOut and cutCornersOut untouched, so callers must preset
        // them.
        const int32_t lines = int32_t(std::min<int64_t>(height, cdcsDstHeight()));
        return cdcResetCDCPage(pSrc, pDst, 8, channels, srcChannelSeq, dstChannelSeq, columns, lines,
                               srcBytesPerLine, dstBytesPerLine);
    }
    // Collected in locals first, so that a failed read leaves the caller's values as they were.
    int64_t w = 0, h = 0;
    int32_t corners = 0;
    CDC_LOG(kLogLayer, "[%s:%d] %s KZReadCDCImage\n");
    const int32_t rc = KZReadCDCImage(pSrc, pSrcReq, pDst, 8, channels, srcChannelSeq, dstChannelSeq, width, height,
                                      requestHeight, srcBytesPerLine, dstBytesPerLine, &w, &h, &corners);
    if (rc > 0) {
        if (widthOut) *widthOut = w;
        if (heightOut) *heightOut = h;
        // Any non-zero corner value is reported as 1.
        if (cutCornersOut) *cutCornersOut = corners ? 1 : 0;
    }
    return rc;
}

// Channels of the merged page for a destination sequence, 0 when it does not fit.
int mergedChannels(int64_t dstChannelSeq)
{
    // A single stored channel goes only with sequence 0. With more channels, sequence 0 falls
    // through to the refusal at the end, as does anything above 5.
    if (cdcsSettings().nChannels == 1) return dstChannelSeq == 0 ? 1 : 0;
    if (dstChannelSeq == 2 || dstChannelSeq == 4 || dstChannelSeq == 5) return 4;
    if (dstChannelSeq == 1 || dstChannelSeq == 3) return 3;
    return 0;
}

// Checks run in the order mode, channel sequence, buffer, stored images; each refusal returns
// before the slots are reset.
int32_t composeMerged(uint8_t* pDst, int64_t lDstChannelSeq, int64_t lDstBytesPerLine)
{
    const CDCSSettings& s = cdcsSettings();
    if (!s.nIsMergeMode) return wrongSequence();
    // An inverted sheet swaps the two sides: slot 1 is then passed as the first image and slot 0
    // as the second.
    const bool invert = s.CSRecognition.IsCSInvert != 0;
    const CDCSImage& first = cdcsImageSlot(invert ? 1 : 0);
    const CDCSImage& second = cdcsImageSlot(invert ? 0 : 1);
    const int channels = mergedChannels(lDstChannelSeq);
    if (channels == 0) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        return kCdcNotSupported;
    }
    // The pitch is handed on as an int, hence the upper limit.
    if (lDstBytesPerLine <= 0 || lDstBytesPerLine > INT32_MAX || !pDst) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        return kCdcWrongParameters;
    }
    // One side alone is not enough; both must have been stored before the merge.
    if (!first.nIsReady || !second.nIsReady) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! No output image.\n");
        return kCdcsNoOutputImage;
    }
    const CDCSImageOut& out = cdcsImageOut();
    CDC_LOG(kCdcLogInner, "[%s:%d] %s cdcsGetCSMergeImage\n");
    int32_t rc = cdcsGetCSMergeImage(pDst, channels, int(lDstChannelSeq), int(lDstBytesPerLine), &s, &first, &second,
                                     &out);
    // Done whether or not composing succeeded. first and second refer to these very slots, so
    // their image data must not be used from here on; s and out are separate records and stay
    // usable.
    cdcsResetCSImage(&cdcsImageSlot(0));
    cdcsResetCSImage(&cdcsImageSlot(1));
    // Works on the page already in pDst, and its result replaces that of the composition: a failed
    // clean fails the whole fetch. Modes other than 1 and 2 leave the page as composed.
    if (rc > 0 && (s.nDoEdgeClean == 1 || s.nDoEdgeClean == 2))
        rc = KZEdgeClean(cdcRecordSet(1).info.nAdaptiveMode, pDst, 8, channels, lDstChannelSeq, out.nWidth,
                         s.EdgeFillT, s.EdgeFillL, s.EdgeFillR, s.EdgeFillB, out.nHeight, lDstBytesPerLine,
                         s.nXResolution, s.nYResolution);
    return rc;
}

}  // namespace

int32_t KZReadCDCSImage(const uint8_t* pSrc, const uint8_t* pSrcReq, uint8_t* pDst, int32_t depth, int32_t channels,
                        int32_t srcChannelSeq, int32_t dstChannelSeq, int32_t width, int32_t height,
                        int32_t requestHeight, int32_t srcBytesPerLine, int32_t dstBytesPerLine, int64_t* widthOut,
                        int64_t* heightOut, int32_t* cutCornersOut)
{
    CDC_LOG(kLogLayer, "[%s:%d] %s In\n");
    // All the early returns sit in readSide, so the switch back to side 0 below is reached on each
    // of them; a return added between the two calls would leave side 1 selected.
    cdcSetCSCurrentSide(1);
    const int32_t rc = readSide(pSrc, pSrcReq, pDst, depth, channels, srcChannelSeq, dstChannelSeq, width, height,
                                requestHeight, srcBytesPerLine, dstBytesPerLine, widthOut, heightOut, cutCornersOut);
    cdcSetCSCurrentSide(0);
    CDC_LOG(kLogLayer, "[%s:%d] %s MSGOut: %d\n", rc);
    return rc;
}

int32_t KZReadCDCSMergeImage(uint8_t* pDst, int64_t lDstChannelSeq, int64_t lDstBytesPerLine, int64_t* plDstWidth,
                             int64_t* plDstHeight)
{
    CDC_LOG(kLogLayer, "[%s:%d] %s In\n");
    cdcSetCSCurrentSide(1);
    // Read before composing and handed out whatever the result, so a caller must test the return
    // value before relying on the size.
    const int32_t width = cdcsImageOut().nWidth, height = cdcsImageOut().nHeight;
    const int32_t rc = composeMerged(pDst, lDstChannelSeq, lDstBytesPerLine);
    CDC_LOG(kLogLayer, "[%s:%d] %s DstWidth=%d\n", width);
    CDC_LOG(kLogLayer, "[%s:%d] %s DstHeight=%d\n", height);
    if (plDstWidth) *plDstWidth = width;
    if (plDstHeight) *plDstHeight = height;
    cdcSetCSCurrentSide(0);
    CDC_LOG(kLogLayer, "[%s:%d] %s MSGOut: %d\n", rc);
    return rc;
}
