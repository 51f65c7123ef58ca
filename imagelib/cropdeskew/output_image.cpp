// The output image without background switching.
#include "imagelib/cropdeskew/output_image.h"

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/output_noise.h"
#include "imagelib/cropdeskew/output_pixels.h"

namespace {

// The padded pixels again, in the same order, with noise.
void PadWithNoise(const CdcOutputFrame& f, const uint8_t rgb[3])
{
    const CdcNoiseWriter noise(f, rgb);
    const int64_t du = f.walk().dstU;
    cdcWalkOutput(
        f.walk(), f.source(),
        [&](uint8_t* px, uint8_t*, int32_t n) {
            // The step du comes from the walk because it depends on the quarter turn, so
            // neighbours in a run need not be adjacent in memory.
            for (int32_t i = 0; i < n; ++i, px += du) noise.write(px);
        },
        [](int64_t, int64_t, uint8_t*, uint8_t*, int32_t) {});
}

}  // namespace

int cdcGetOutputImage(CDCBackground* pBg, CDCIn* pIn, CDCInfo* pInfo, CDCDocInfo* pDoc, CDCOut* pOut,
                      const uint8_t* pSrc, uint8_t* pDst, int32_t nBits, int32_t nSrcChannels, int32_t nSrcChannelSeq,
                      int32_t nDstChannels, int32_t nDstChannelSeq, int32_t nSrcWidth, int32_t nSrcHeight,
                      int32_t nSrcBytesPerLine, int32_t nDstBytesPerLine)
{
    // Tested before the frame is built, since the frame holds references to all five records; this
    // return therefore bypasses finish and leaves the failure mark and bottom positions untouched.
    if (!pBg || !pIn || !pInfo || !pDoc || !pOut) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        return kCdcWrongParameters;
    }
    const CdcOutputArgs args{pSrc,         pDst,      nBits,      nSrcChannels,     nSrcChannelSeq, nDstChannels,
                             nDstChannelSeq, nSrcWidth, nSrcHeight, nSrcBytesPerLine, nDstBytesPerLine};
    CdcOutputFrame frame({*pBg, *pIn, *pInfo, *pDoc, *pOut}, args);
    int rc = frame.check();
    // With false, fill mode 2 does not keep its noise under dark-border erosion.
    if (rc == kCdcOk) rc = frame.prepare(false);
    if (rc != kCdcOk) return frame.finish(rc, CdcOutputOutcome::Failed);
    const int64_t padded = cdcWithPixelFormat<CdcRenderOutput>(nSrcChannels, nDstChannels, frame, CdcEveryPixel{});
    uint8_t rgb[3];
    // A second pass over the padding, run only if the render padded something. When no document
    // colour is found, rgb goes unread and the rendered fill stays.
    if (frame.noise() && padded > 0 && cdcDetectDocumentColour(frame, rgb)) PadWithNoise(frame, rgb);
    // Must follow the noise pass, because finish copies the temporary image back when pDst equals
    // pSrc.
    return frame.finish(kCdcOk, CdcOutputOutcome::Complete);
}
