// The output image with the backing around the document replaced.
#include "imagelib/cropdeskew/background_switch_output.h"

#include "imagelib/cropdeskew/backing_classifier.h"
#include "imagelib/cropdeskew/carrier_sheet_state.h"
#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/lookahead_samples.h"
#include "imagelib/cropdeskew/output_noise.h"
#include "imagelib/cropdeskew/output_pixels.h"

namespace {

// The line-pair method needs both backing lines, the edge map and its samples, and no
// carrier sheet (whose pattern is no backing).
bool LinePairsUsable(const CdcOutputRecords& r)
{
    const CdcSide side = r.side();
    const CDCBackground& bg = r.bg;
    const CDCInfo& info = r.info;
    // The classifier reads the edge map at row * nEdgeWidthStep + column for columns below
    // SampleWidth, so a step of at least SampleWidth keeps each read within its own row.
    return !cdcsIsCarrierSheet() && cdcHalf(side, bg.pBgLineA, bg.pBgLineB) &&
           cdcHalf(side, bg.pBgLine2A, bg.pBgLine2B) && cdcHalf(side, bg.IsLinePairA, bg.IsLinePairB) &&
           info.pEdgeOrigin && info.SampleHeight >= 1 && info.SampleWidth >= 1 &&
           info.nEdgeWidthStep >= info.SampleWidth;
}

// Every pixel of the output whose mask says filled, in raster order, gets noise.
void FillWithNoise(const CdcOutputFrame& f, const uint8_t rgb[3])
{
    // Runs after the render, which writes the mask read here; a mask of 0 marks a pixel that got
    // the fill colour. The 64-bit offsets keep row times step from overflowing on large images.
    const CdcNoiseWriter noise(f, rgb);
    const CDCOut& out = f.records().out;
    const int32_t ch = f.args().dstChannels, bpl = f.args().dstBytesPerLine;
    for (int32_t y = 0; y < out.OutHeight; ++y) {
        const uint8_t* mask = out.pbyOutMaskROI + int64_t(y) * out.nOutMaskROIWidthStep;
        uint8_t* line = f.image() + int64_t(y) * bpl;
        for (int32_t x = 0; x < out.OutWidth; ++x)
            if (!mask[x]) noise.write(line + int64_t(x) * ch);
    }
}

}  // namespace

int cdcGetOutputImageWithBgSwitch(CDCBackground* pBg, CDCIn* pIn, CDCInfo* pInfo, CDCDocInfo* pDoc, CDCOut* pOut,
                                  const uint8_t* pSrc, uint8_t* pDst, int32_t nBits, int32_t nSrcChannels,
                                  int32_t nSrcChannelSeq, int32_t nDstChannels, int32_t nDstChannelSeq,
                                  int32_t nSrcWidth, int32_t nSrcHeight, int32_t nSrcBytesPerLine,
                                  int32_t nDstBytesPerLine)
{
    if (!pBg || !pIn || !pInfo || !pDoc || !pOut) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        return kCdcWrongParameters;
    }
    const CdcOutputArgs args{pSrc,         pDst,      nBits,      nSrcChannels,     nSrcChannelSeq, nDstChannels,
                             nDstChannelSeq, nSrcWidth, nSrcHeight, nSrcBytesPerLine, nDstBytesPerLine};
    const CdcOutputRecords records{*pBg, *pIn, *pInfo, *pDoc, *pOut};
    CdcOutputFrame frame(records, args);
    int rc = frame.check();
    if (rc == kCdcOk) rc = frame.prepare(true);
    if (rc != kCdcOk) return frame.finish(rc, CdcOutputOutcome::Failed);
    // Decided once, because the look-ahead and the classifier must agree on the method.
    const bool linePairs = LinePairsUsable(records);
    CdcLookAheadResult extension;
    // Must come before the classifier is built: its constructor copies the region map's row count
    // from SampleHeight and SmpHeightExtra, and the look-ahead can change the sample size.
    if (linePairs) extension = cdcExtendSamplesByLookAhead(frame);
    // A fatal code ends the call before any pixel is rendered; markFailed only selects whether the
    // side's failure mark is set or left as it was.
    if (extension.fatal != kCdcOk)
        return frame.finish(extension.fatal,
                            extension.markFailed ? CdcOutputOutcome::Failed : CdcOutputOutcome::FailedKeepMark);

    const CdcBackingClassifier classify(frame, linePairs);
    // The lambda hands each source position to the classifier, so the renderer needs to know
    // nothing of the method behind the answer.
    const int64_t filled = cdcWithPixelFormat<CdcRenderOutput>(
        nSrcChannels, nDstChannels, frame, [&](int32_t sx, int32_t sy) { return classify.document(sx, sy); });
    // A pending code does not stop the output: the image is complete, and the code goes back to
    // the caller with it.
    int result = extension.pending;
    // Noise mode drops the pending code. Without a detected document colour, or with no filled
    // pixel, the plain fill stays and the result is still kCdcOk.
    if (frame.noise()) {
        uint8_t rgb[3];
        result = kCdcOk;
        if (cdcDetectDocumentColour(frame, rgb) && filled > 0) FillWithNoise(frame, rgb);
    }
    return frame.finish(result, CdcOutputOutcome::Complete);
}
