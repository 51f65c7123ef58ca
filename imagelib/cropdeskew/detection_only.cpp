// The detection-only step.
#include "imagelib/cropdeskew/detection_only.h"

#include "imagelib/cropdeskew/carrier_algorithm.h"
#include "imagelib/cropdeskew/carrier_sheet_state.h"
#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/detection_step.h"
#include "imagelib/cropdeskew/engine_codes.h"
#include "imagelib/cropdeskew/model_defaults.h"
#include "imagelib/cropdeskew/output_step.h"
#include "imagelib/cropdeskew/scan_info.h"

namespace {

// Measures a scanned page without handing back an image. cdcCropDeskewInfo checks the caller's
// arguments and turns result codes into a message and a status; KZCropDeskewInfo does the work
// between them. It builds a fixed request, sets the background defaults, runs either the
// carrier-sheet or the plain detection, then calls the matching reader for the cut corners. The
// background defaults and the engine's records outlive a call, so both are put back at the end,
// whatever the result.
constexpr uint32_t kLogEntry = 0x80000002;
constexpr uint32_t kLogLayer = 0x80000003;

// Describes a single whole page that is always the first document, so the detection step starts
// its page side afresh. Without cut-corner detection the request carries IsNoOutput, which goes
// with the missing output buffer in KZCropDeskewInfo; the two choices have to stay in step.
CDCRequest detectionOnlyRequest(int64_t enableBGColor, int64_t carrierSheet, int64_t detectCutCorners)
{
    CDCRequest request;
    request.nDoInternalSettings = 1;
    request.nIsFirstDoc = 1;
    request.lResolutionUnit = 300;
    uint32_t bits = CDCOptions::DoCrop | CDCOptions::DoDeskew | CDCOptions::IsPageMode |
                    CDCOptions::DoUseBackgroundChr | CDCOptions::DoFillBadPixels;
    if (enableBGColor) bits |= CDCOptions::DoUseBackgroundLum;
    if (carrierSheet) bits |= CDCOptions::CarrierSheet;
    bits |= detectCutCorners ? CDCOptions::doDetectDocCutCorners : CDCOptions::IsNoOutput;
    request.options = bits;
    return request;
}

}  // namespace

// The work sits in a lambda so that each early return still passes through the cleanup and the
// output writes after it. Angle and origin are written by the detection call itself, while the
// size goes through locals that start at 0. A failed plain detection can still report a size,
// because KZCropDeskewCont then substitutes the source's width and height.
int32_t KZCropDeskewInfo(int64_t carrierSheet, int64_t enableBGColor, int64_t bgColor, int64_t bgThreshold,
                         int64_t detectCutCorners, const uint8_t* source, int64_t depth, int64_t channels,
                         int64_t channelSeq, int64_t width, int64_t height, int64_t bytesPerLine, int64_t xResolution,
                         int64_t yResolution, CDCBadPixels* report, float* angleOut, int64_t* originXOut,
                         int64_t* originYOut, int64_t* widthOut, int64_t* heightOut, int32_t* cutCornersOut)
{
    CDC_LOG(kLogLayer, "[%s:%d] %s In\n");
    const CDCRequest request = detectionOnlyRequest(enableBGColor, carrierSheet, detectCutCorners);
    const CDCSideRequest side;
    CDCSRequest csRequest;
    int64_t outWidth = 0, outHeight = 0;
    int32_t cutCorners = 0;
    const int32_t rc = [&]() -> int32_t {
        if (depth != 8 || !source || (channels != 1 && channels != 3 && channels != 4) || height <= 0 ||
            width <= 0 || xResolution <= 0 || yResolution <= 0 || bytesPerLine <= 0) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
            return kCdcWrongParameters;
        }
        CDC_LOG(kCdcLogInner, "[%s:%d] %s cdcDefaultBackgroundColor\n");
        // Has to come before detection, and is undone after the lambda, since these defaults are
        // set outside the request.
        cdcDefaultBackgroundColor(1, 8, int32_t(enableBGColor), int32_t(bgColor), nullptr);
        CDC_LOG(kCdcLogInner, "[%s:%d] %s cdcDefaultBackgroundLumDiff\n");
        cdcDefaultBackgroundLumDiff(1, 8, int32_t(bgThreshold));
        int32_t detected = 0;
        if (carrierSheet) {
            csRequest.CarrierSheetType = m2sSetCarrierSheetType(0, 0);
            CDC_LOG(kCdcLogInner, "[%s:%d] %s KZCarrierSheet\n");
            detected = KZCarrierSheet(&csRequest, &request, &side, source, width, height, bytesPerLine, depth,
                                      channels, channelSeq, xResolution, yResolution, nullptr, report, angleOut,
                                      nullptr, originXOut, originYOut, &outWidth, &outHeight);
        } else {
            CDC_LOG(kCdcLogInner, "[%s:%d] %s KZCropDeskewCont\n");
            detected = KZCropDeskewCont(&request, &side, source, depth, channels, channelSeq, width, height,
                                        bytesPerLine, xResolution, yResolution, report, angleOut, nullptr,
                                        originXOut, originYOut, &outWidth, &outHeight);
        }
        // Any code other than kCdcOk skips the reader, so cutCorners stays 0 after a failed
        // detection.
        if (detected != kCdcOk) return detected;
        CdcWorkBuffer<uint8_t> output("pDst");
        const int64_t outBytesPerLine = channels * outWidth;
        // Rows are packed without padding: 3 channels and a width of 1000 give 3000 bytes per
        // line. The buffer is needed only while the reader looks for corners, and its pixels are
        // dropped when the lambda returns.
        if (detectCutCorners && outWidth > 0 && outHeight > 0 &&
            !output.allocate(uint64_t(outBytesPerLine) * uint64_t(outHeight))) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n",
                    unsigned(outBytesPerLine * outHeight));
            return kCdcNoMemory;
        }
        // The reader must belong to the detection that ran above. Passing channelSeq twice keeps
        // the output in the source's channel order.
        const auto reader = carrierSheet ? KZReadCDCSImage : KZReadCDCImage;
        return reader(source, nullptr, output.p, 8, int32_t(channels), int32_t(channelSeq), int32_t(channelSeq),
                      int32_t(width), int32_t(height), 0, int32_t(bytesPerLine), int32_t(outBytesPerLine), nullptr,
                      nullptr, &cutCorners);
    }();
    // Runs after rejected arguments too, so even such a call resets the engine and ends any page
    // that was in progress.
    CDC_LOG(kCdcLogInner, "[%s:%d] %s cdcDefaultBackgroundColor\n");
    cdcDefaultBackgroundColor(1, 8, 0, 255, nullptr);
    CDC_LOG(kCdcLogInner, "[%s:%d] %s cdcDefaultBackgroundLumDiff\n");
    cdcDefaultBackgroundLumDiff(1, 8, 18);
    KZResetCDC();
    if (widthOut) *widthOut = outWidth;
    if (heightOut) *heightOut = outHeight;
    if (cutCornersOut) *cutCornersOut = cutCorners ? 1 : 0;
    CDC_LOG(kLogLayer, "[%s:%d] %s MSGOut: %d\n", rc);
    return rc;
}

// The first failing test decides the codes, and a result.message of 0 means that the arguments
// passed. Resolutions need only be positive here; the plain detection step is stricter and refuses
// values below 50.
int64_t cdcCropDeskewInfo(int64_t lCarrierSheet, int64_t lEnableBGColor, int64_t lBGColor, int64_t lBGThreshold,
                          int64_t lDoDetectCutCorners, const uint8_t* pSrcImage, int64_t lDepth, int64_t nChannels,
                          int64_t lChannelSeq, int64_t lSrcWidth, int64_t lSrcHeight, int64_t lSrcBytesPerLine,
                          int64_t lSrcResolutionX, int64_t lSrcResolutionY, int64_t* plBadPixelsCount,
                          float* pfSkewedAngle, int64_t* plOriginX, int64_t* plOriginY, int64_t* plDstWidth,
                          int64_t* plDstHeight, int64_t* plHaveCorners, int64_t* plStatus)
{
    CDC_LOG(kLogEntry, "[%s:%d] %s In\n");
    CDC_LOG(kLogEntry, "[%s:%d] %s In: lCarrierSheet=%ld, lEnableBGColor=%ld, lBGColor=%ld, lBGThreshold=%ld\n",
            long(lCarrierSheet), long(lEnableBGColor), long(lBGColor), long(lBGThreshold));
    // Without plStatus there is nowhere to put a status, so this case returns before the other
    // checks.
    if (!plStatus) return -4003;
    CdcMessage result{0, 0};
    // Matters only when lEnableBGColor is 1; with 0, a colour of 999 is let through.
    const bool validColour = lBGColor >= 0 && lBGColor <= 255 && lBGThreshold >= 0 && lBGThreshold <= 255;
    if (!pfSkewedAngle || !pSrcImage || !plOriginX || !plOriginY || !plDstWidth || !plDstHeight)
        result = kCdcNullArgument;
    else if (lDepth != 8 || (nChannels != 1 && nChannels != 3 && nChannels != 4) || lChannelSeq < 0 || lChannelSeq > 5)
        result = {-4002, -1008};
    else if (lSrcHeight <= 0 || lSrcWidth <= 0 || lSrcResolutionX <= 0 || lSrcResolutionY <= 0 ||
             lSrcBytesPerLine < nChannels * lSrcWidth)
        result = kCdcBadArgument;
    else if ((lEnableBGColor != 0 && lEnableBGColor != 1) || (lEnableBGColor == 1 && !validColour))
        result = kCdcBadArgument;
    else if (lChannelSeq == 0 && nChannels != 1)
        result = {-4002, -1008};
    // A rejected call writes *plStatus and leaves the other outputs untouched.
    if (result.message != 0) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        *plStatus = result.status;
        return result.message;
    }
    // Zeroed so that words[0] is not 1, which makes KZCropDeskewCont clear the report and mark it
    // as started.
    CDCBadPixels report{};
    float angle = 0;
    int64_t x = 0, y = 0, width = 0, height = 0;
    int32_t corners = 0;
    const int32_t rc = KZCropDeskewInfo(lCarrierSheet, lEnableBGColor, lBGColor, lBGThreshold, lDoDetectCutCorners,
                                        pSrcImage, lDepth, nChannels, lChannelSeq, lSrcWidth, lSrcHeight,
                                        lSrcBytesPerLine, lSrcResolutionX, lSrcResolutionY, &report, &angle, &x, &y,
                                        &width, &height, &corners);
    result = cdcDetectionMessage(rc);
    // From here on the outputs are written even when detection failed, so callers must look at the
    // message or status before using the size, angle or origin.
    if (plBadPixelsCount) *plBadPixelsCount = report.words[1];
    *pfSkewedAngle = angle;
    *plOriginX = x;
    *plOriginY = y;
    *plDstWidth = width;
    *plDstHeight = height;
    // Left untouched when corner detection was not requested, so the caller's earlier value
    // survives.
    if (plHaveCorners && lDoDetectCutCorners) *plHaveCorners = corners;
    CDC_LOG(kLogEntry, "[%s:%d] %s Out: *pfSkewedAngle=%f, *plOriginX=%ld, *plOriginY=%ld\n", double(angle), long(x),
            long(y));
    CDC_LOG(kLogEntry, "[%s:%d] %s Out: *plDstWidth=%ld, *plDstHeight=%ld\n", long(width), long(height));
    *plStatus = result.status;
    CDC_LOG(kLogEntry, "[%s:%d] %s Out: *plStatus=%d\n", int(result.status));
    CDC_LOG(kLogEntry, "[%s:%d] %s MSGOut: %d\n", int(result.message));
    return result.message;
}
