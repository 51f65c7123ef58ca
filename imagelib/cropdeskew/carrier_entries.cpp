// The strip entry and the whole-page merge entry of the carrier-sheet layer.
#include "imagelib/cropdeskew/carrier_entries.h"

#include "imagelib/cropdeskew/carrier_entry_requests.h"
#include "imagelib/cropdeskew/carrier_merge_layout.h"
#include "imagelib/cropdeskew/carrier_sheet_state.h"
#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/engine_state.h"

namespace {

// Turns two flat argument lists, one for a strip of one side and one for a whole page with both
// sides, into settings structs and runs them through the carrier-sheet layer. Each exported entry
// logs its input, fills page, switch, side and image structs, and hands them to a helper that
// checks them and calls m2sRunSide, once for a strip and front before rear for a merge. The
// helpers return message, status and sizes by value or in a result struct, and only the entries
// write to the caller's result pointers, each tested for null. Both entries end in m2sModesOff, on
// failure as well, because the helpers return on every error instead of leaving the entry.
constexpr uint32_t kLogEntry = 0x80000002;

// Source depths both entries accept; 1-bit and 16-bit images are refused. The test is separate
// from m2sImageFits because it answers with a different code.
bool isPixelDepth(int64_t bits) { return bits == 8 || bits == 24 || bits == 32; }

// Outputs of one strip call.
struct StripResult {
    // Zero message and zero status mean success, and all values start at 0, so an early return on
    // a bad argument reports a 0 x 0 size without further work.
    CdcMessage message{0, 0};
    int64_t badPixels = 0, requestLines = 0, width = 0, height = 0;
    float angle = 0;
};

// Checks the arguments in a fixed order that decides which code is answered, then runs the side
// once and translates its return code. It touches none of the caller's result pointers; it learns
// only whether a status pointer exists.
StripResult runStrip(const CarrierPageSettings& page, const CarrierSwitches& sw, const CarrierSideSettings& side,
                     const CarrierImage& image, int32_t enableBGColor, bool haveStatus)
{
    StripResult r;
    // The requests are built before any check because the log line below prints a field of cs.
    // They depend only on page and sw, so image may still hold a null pixel pointer here.
    const uint32_t options = m2sStripOptions(sw);
    const CDCRequest request = m2sRequest(page, options);
    const CDCSRequest cs = m2sCSRequest(page);
    MDBG(kLogEntry, "", "", "[%s:%d] %s In: CarrierSheetType=%d\n", VELTRO_HERE, int(cs.CarrierSheetType));
    // The unsigned cast turns a negative sequence into a huge number, so one comparison limits it
    // to 0..5: -1 becomes 2^64 - 1 and is refused. As this test comes first, a bad sequence
    // answers -4002 even if a pointer is null too.
    if (uint64_t(image.channelSeq) > 5) {
        r.message = {-4002, -1006};
        return r;
    }
    if (!haveStatus || !image.pixels) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters - Null pointers.\n");
        r.message = {-4003, -1007};
        return r;
    }
    if (!isPixelDepth(image.bitsPerPixel)) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        r.message = {-4002, -1006};
        return r;
    }
    // Runs only once the pointer and the depth have passed. A misfit shares the codes of the null
    // pointer case, so the caller can't tell the two apart by number; the log text differs.
    if (!m2sImageFits(image)) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        r.message = {-4003, -1007};
        return r;
    }
    // Required by m2sRunSide but not read afterwards: a strip reports its progress through the
    // request lines and the size instead.
    int64_t ready = 0;
    const int32_t rc = m2sRunSide(cs, request, side, image, enableBGColor, &ready, &r.badPixels, &r.angle,
                                  &r.requestLines, &r.width, &r.height);
    // Zero counts as a failure as well as negative codes. The sizes and request lines are cleared
    // because m2sRunSide had direct access to them and may have written some before failing; the
    // bad pixel count is left as it stands.
    if (rc <= 0) {
        r.message = m2sFailureMessage(rc);
        r.width = r.height = r.requestLines = 0;
    } else if (rc == 2 || rc == 102) {
        // Codes 2 and 102 are successes with a remark: the message stays 0 and only the status
        // becomes -1024, so the sizes and the angle remain valid for the caller.
        r.message = {0, -1024};
    }
    return r;
}

}  // namespace

// Sorts the arguments into four structs, lets runStrip do the work and then copies the result out.
// The results are written on failure too, so the caller finds zero sizes there and not values from
// an earlier call.
int64_t m2sCarrierSheet(uint16_t wVID, uint16_t wPID, const uint8_t* pSrc, int32_t nIsDuplex, int32_t nIsRearSide,
                        int32_t nDoInternalSettings, int32_t nAdaptiveMode, int32_t nIsFirstDoc, int32_t nDoCropping,
                        int32_t nDoCropReferFront, int32_t nDoCropWithinImage, int32_t nDoDeskewing,
                        int32_t nDoDeskewReferFront, int32_t nDoKeepShadow, int32_t nDoSwitchBackground,
                        int32_t nDoSetPaddedColor, int32_t nDoFillBadPixels, int32_t nDoErodeDarkBorder,
                        int32_t nDoDetectDocType, int32_t nIsPageMode, int32_t nEnableBGColor, int32_t nBGColor,
                        int32_t nDoUseBackgroundLum, int32_t nDoUseBackgroundChr, int32_t nIsA5Sheet,
                        int32_t nIsMergeMode, int32_t nIsVerticalMerge, int32_t nDisableSideRecognize,
                        int32_t nDoSideInvert, int32_t nIsNotTopAlignedDoc, int32_t nFrontRotateAngle,
                        int32_t nRearRotateAngle, int32_t nFrontVerticalNoFlip, int64_t lSrcBitsPerPixel,
                        int64_t lSrcChannelSeq, int64_t lSrcWidth, int64_t lSrcHeight, int64_t lSrcBytesPerLine,
                        int64_t lXResolution, int64_t lYResolution, int64_t lResolutionUnit, int64_t lExtraCrop_Top,
                        int64_t lExtraCrop_Bottom, int64_t lExtraCrop_Left, int64_t lExtraCrop_Right,
                        int64_t lShadow_Top, int64_t lShadow_Bottom, int64_t lShadow_Left, int64_t lShadow_Right,
                        int64_t lEdgeFill_Top, int64_t lEdgeFill_Bottom, int64_t lEdgeFill_Left,
                        int64_t lEdgeFill_Right, int64_t lDetectSideRange, int64_t lOrientationAngle, uint8_t byFillR,
                        uint8_t byFillG, uint8_t byFillB, int64_t* plBadPixelsCount, float* pfSkewedAngle,
                        int64_t* plSrcRequestLines, int64_t* plDstWidth, int64_t* plDstHeight, int64_t* plStatus)
{
    CDC_LOG(kLogEntry, "[%s:%d] %s In\n");
    CDC_LOG(kLogEntry, "[%s:%d] %s In: wVID=0x%4x\n", unsigned(wVID));
    CDC_LOG(kLogEntry, "[%s:%d] %s In: wPID=0x%4x\n", unsigned(wPID));
    CDC_LOG(kLogEntry, "[%s:%d] %s In: nIsDuplex=%d\n", nIsDuplex);
    CDC_LOG(kLogEntry, "[%s:%d] %s In: nIsRearSide=%d\n", nIsRearSide);
    CDC_LOG(kLogEntry, "[%s:%d] %s In: nIsMergeMode=%d\n", nIsMergeMode);
    // This mode and the next come from library state, not from the argument list, so they are
    // logged before m2sModesOff is called at the end.
    CDC_LOG(kLogEntry, "[%s:%d] %s In: nSwitchBgMode=%d\n", cdcGetBgSwitchMode());
    CDC_LOG(kLogEntry, "[%s:%d] %s In: nCDCPageMode=%d\n", cdcGetPageMode());
    CDC_LOG(kLogEntry, "[%s:%d] %s In: plStatus=%p\n", static_cast<void*>(plStatus));

    CarrierPageSettings page;
    page.vendorId = wVID, page.productId = wPID;
    page.internalSettings = nDoInternalSettings, page.adaptiveMode = nAdaptiveMode, page.firstDoc = nIsFirstDoc;
    page.setPaddedColor = nDoSetPaddedColor, page.detectDocType = nDoDetectDocType;
    page.fillR = byFillR, page.fillG = byFillG, page.fillB = byFillB;
    page.orientationAngle = lOrientationAngle;
    page.resolutionUnit = lResolutionUnit;
    // Filled by position: top, bottom, left, right. The edge fill and shadow values use the same
    // order, and since all are 64-bit integers a swap would compile unnoticed.
    page.extraCrop = {lExtraCrop_Top, lExtraCrop_Bottom, lExtraCrop_Left, lExtraCrop_Right};
    page.edgeFill = {lEdgeFill_Top, lEdgeFill_Bottom, lEdgeFill_Left, lEdgeFill_Right};
    page.isDuplex = nIsDuplex;
    page.frontRotateAngle = nFrontRotateAngle, page.rearRotateAngle = nRearRotateAngle;
    page.frontVerticalNoFlip = nFrontVerticalNoFlip;

    CarrierSwitches sw;
    sw.crop = nDoCropping, sw.cropReferFront = nDoCropReferFront, sw.cropWithinImage = nDoCropWithinImage;
    sw.deskew = nDoDeskewing, sw.deskewReferFront = nDoDeskewReferFront;
    sw.keepShadow = nDoKeepShadow, sw.switchBackground = nDoSwitchBackground, sw.pageMode = nIsPageMode;
    sw.useBackgroundLum = nDoUseBackgroundLum, sw.useBackgroundChr = nDoUseBackgroundChr;
    sw.fillBadPixels = nDoFillBadPixels, sw.erodeDarkBorder = nDoErodeDarkBorder;
    sw.notTopAligned = nIsNotTopAlignedDoc, sw.a5Sheet = nIsA5Sheet;
    sw.mergeMode = nIsMergeMode, sw.verticalMerge = nIsVerticalMerge;
    sw.disableSideRecognize = nDisableSideRecognize, sw.sideInvert = nDoSideInvert;

    CarrierSideSettings side;
    side.isRear = nIsRearSide;
    side.shadow = {lShadow_Top, lShadow_Bottom, lShadow_Left, lShadow_Right};
    side.detectSideRange = lDetectSideRange;
    side.bgColor = nBGColor;

    CarrierImage image;
    image.pixels = pSrc, image.bitsPerPixel = lSrcBitsPerPixel, image.channelSeq = lSrcChannelSeq;
    image.width = lSrcWidth, image.height = lSrcHeight, image.bytesPerLine = lSrcBytesPerLine;
    image.xResolution = lXResolution, image.yResolution = lYResolution;

    // Only the presence of plStatus is passed on. A null one makes runStrip refuse the call, and
    // the message is then the sole way the caller learns of it.
    const StripResult r = runStrip(page, sw, side, image, nEnableBGColor, plStatus != nullptr);
    if (plBadPixelsCount) *plBadPixelsCount = r.badPixels;
    // The angle is reset here rather than in runStrip, so a failed side reports 0 even if
    // m2sRunSide had already stored an angle.
    if (pfSkewedAngle) *pfSkewedAngle = r.message.message == 0 ? r.angle : 0;
    // The size is also kept in state outside this call. It is overwritten even on failure, with 0
    // x 0, so the size of an earlier strip can't remain there.
    cdcsDstWidth() = long(r.width);
    cdcsDstHeight() = long(r.height);
    if (plSrcRequestLines) *plSrcRequestLines = r.requestLines;
    if (plDstWidth) *plDstWidth = r.width;
    if (plDstHeight) *plDstHeight = r.height;
    CDC_LOG(kLogEntry, "[%s:%d] %s Out: *plDstWidth=%d\n", int(r.width));
    CDC_LOG(kLogEntry, "[%s:%d] %s Out: *plDstHeight=%d\n", int(r.height));
    if (plStatus) *plStatus = r.message.status;
    m2sModesOff();
    CDC_LOG(kLogEntry, "[%s:%d] %s MSGOut: %d\n", int(r.message.message));
    return r.message.message;
}

namespace {

// What the merge reports. The bad pixel counts are separate for front (A) and rear (B); size and
// bytes per line describe the one merged page and stay 0 unless a page was really produced.
struct MergeResult {
    CdcMessage message{0, 0};
    int64_t badPixelsA = 0, badPixelsB = 0, width = 0, height = 0, bytesPerLine = 0;
};

// Both sides through the layer, then the merged page into *pDst. A layer failure comes
// back as r <= 0 for the table; a refused output buffer as a finished message.
struct MergeCall {
    // The settings are held by reference and must outlive the call; m2sMergeTwoSides keeps them as
    // locals beside it. The struct is initialised by position there, so a reordered or inserted
    // field needs the same change in that list.
    const CarrierPageSettings& page;
    const CarrierSwitches& sw;
    const CarrierSideSettings& front;
    const CarrierSideSettings& rear;
    CarrierImage image;  // pixels of the front
    const uint8_t* rearPixels;
    int64_t dstChannelSeq;
    int32_t enableBGColor;
    uint8_t** pDst;
    bool haveStatus;
    MergeResult r;

    // Returns 1 when r.message already holds the answer, even a failing one, and 0 or less when
    // the caller must translate the code. *allocated goes to m2sOutputBuffer and later tells
    // m2sDropOutput about the buffer's origin.
    int32_t run(bool* allocated);
};

int32_t MergeCall::run(bool* allocated)
{
    // Bits per pixel of the merged page, derived from the source depth and the wanted channel
    // sequence; 0 means the pair has no output format. It is kept for the line sizes below.
    const int32_t depth = m2sDestinationDepth(image.bitsPerPixel, dstChannelSeq);
    if (depth == 0) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        return kCdcWrongParameters;
    }
    if (!haveStatus || !rearPixels || !image.pixels || !pDst) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters - Null pointers.\n");
        return kCdcWrongParameters;
    }
    if (!isPixelDepth(image.bitsPerPixel)) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        return kCdcNotSupported;
    }
    if (!m2sImageFits(image)) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        return kCdcWrongParameters;
    }
    // One request serves both sides; what differs between them is in front, rear and the pixel
    // pointer. Unlike in the strip entry it is built after the checks, as nothing earlier needs
    // it.
    const CDCRequest request = m2sRequest(page, m2sMergeOptions(sw));
    const CDCSRequest cs = m2sCSRequest(page);
    int64_t ready = 0, width = 0, height = 0;
    int32_t rc = m2sRunSide(cs, request, front, image, enableBGColor, &ready, &r.badPixelsA, nullptr, nullptr,
                            &width, &height);
    // A failed front ends the page at once: the rear is not run, and no output buffer has been
    // requested yet.
    if (rc <= 0) return rc;
    // The rear takes over depth, size, line length and resolution from the front, which is why the
    // single m2sImageFits check above serves for both. Both sides must therefore be delivered in
    // the same layout.
    CarrierImage rearImage = image;
    rearImage.pixels = rearPixels;
    // Overwrites ready, width and height from the front's run, so the tests below look at the
    // state after the rear side, when the size is that of the merged page.
    rc = m2sRunSide(cs, request, rear, rearImage, enableBGColor, &ready, &r.badPixelsB, nullptr, nullptr, &width,
                    &height);
    if (rc <= 0) return rc;
    // The layer finished without a page to read. This is a success with size 0 x 0; *pDst is
    // neither allocated nor dropped, and a code of 2 is passed on as status -1024.
    if (rc != 1 || !ready) {
        r.message = {0, rc == 2 ? -1024 : 0};
        return 1;
    }
    // Tested before the buffer size is computed, since a negative value would become a huge number
    // in the unsigned product below.
    if (width <= 0 || height <= 0) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! No output image.\n");
        return kCdcsNoOutputSize;
    }
    // Lines are packed without padding: 1000 pixels at 24 bits give 1000 * 24 / 8 = 3000 bytes.
    // This stays the line distance in the buffer even if the read below changes the width.
    int64_t bytesPerLine = width * depth / 8;
    const CdcMessage given = m2sOutputBuffer(pDst, uint64_t(bytesPerLine) * uint64_t(height), allocated);
    if (given.message != 0) {
        // A refused buffer carries its own message, so 1 is returned to keep the caller from
        // replacing it with a table entry.
        r.message = given;
        return 1;
    }
    MDBG(0x80000003, "", "", "[%s:%d] %s KZReadCDCSMergeImage\n", VELTRO_HERE);
    // Width and height go in as the expected size and may come back changed, so everything
    // reported to the caller is computed after this call.
    rc = KZReadCDCSMergeImage(*pDst, dstChannelSeq, bytesPerLine, &width, &height);
    if (rc <= 0) return rc;
    // If the width came back as 990 instead of 1000 at 24 bits, a line needs 2970 bytes while the
    // lines still lie 3000 apart. A line longer than that distance would run into the next one and
    // is refused.
    const int64_t tight = width * depth / 8;
    if (tight > bytesPerLine || width <= 0 || height <= 0) return kCdcWrongParameters;
    // Closes the gaps between the lines so that the buffer agrees with the bytes per line reported
    // below, 2970 in the example.
    m2sCompactLines(*pDst, height, bytesPerLine, tight);
    r.width = width, r.height = height, r.bytesPerLine = tight;
    // Here rc is the code of the merge read; the rear side's code was 1 to get this far.
    r.message = {0, rc == 2 ? -1024 : 0};
    return 1;
}

}  // namespace

// Builds the same structs as the strip entry, but with one side struct for each side, and runs
// them in a single MergeCall. Dropping the output and clearing the sizes happen here, in one place
// for every way the run can fail.
int64_t m2sMergeTwoSides(uint16_t wVID, uint16_t wPID, const uint8_t* pSrcA, const uint8_t* pSrcB, uint8_t** pDst,
                         int32_t nAdaptiveMode, int32_t nIsFirstScan, int32_t nDoCrop, int32_t nDoCropReferFront,
                         int32_t nDoCropWithinImage, int32_t nDoDeskew, int32_t nDoDeskewReferFront,
                         int32_t nCheckCarrierSheet, int32_t nIsA5Sheet, int32_t nDoVerticalMerge,
                         int32_t nDisableSideRecognize, int32_t nDoSideInvert, int32_t nIsNotTopAlignedDoc,
                         int32_t nDoSwitchBackground, int32_t nDoSetPaddedColor, int32_t nDoFillBadPixels,
                         int32_t nDoErodeDarkBorder, int32_t nDoDetectDocType, int32_t nIsPageMode,
                         int32_t nEnableBGColor, int32_t nBGColorA, int32_t nBGColorB, int32_t nDoUseBgLum,
                         int32_t nKeepShadow, int32_t nFrontRotateAngle, int32_t nRearRotateAngle,
                         int32_t nFrontVerticalNoFlip, int32_t nGetRotateAngle, int32_t nRotateAngle,
                         int64_t lShadow_F_Top, int64_t lShadow_F_Bottom, int64_t lShadow_F_Left,
                         int64_t lShadow_F_Right, int64_t lShadow_R_Top, int64_t lShadow_R_Bottom,
                         int64_t lShadow_R_Left, int64_t lShadow_R_Right, int64_t lDetectSideRange_F,
                         int64_t lDetectSideRange_R, int64_t lBitsPerPixel, int64_t lSrcChannelSeq,
                         int64_t lDstChannelSeq, int64_t lWidth, int64_t lHeight, int64_t lBytesPerLine,
                         int64_t lXResolution, int64_t lYResolution, int64_t lResolutionUnit, int64_t lExtraCrop_Top,
                         int64_t lExtraCrop_Bottom, int64_t lExtraCrop_Left, int64_t lExtraCrop_Right,
                         int64_t lEdgeFill_Top, int64_t lEdgeFill_Bottom, int64_t lEdgeFill_Left,
                         int64_t lEdgeFill_Right, uint8_t byFillR, uint8_t byFillG, uint8_t byFillB,
                         int64_t* plBadPixelsCountA, int64_t* plBadPixelsCountB, int64_t* plDstWidth,
                         int64_t* plDstHeight, int64_t* plDstBytesPerLine, int64_t* plStatus)
{
    CDC_LOG(kLogEntry, "[%s:%d] %s In\n");
    CDC_LOG(kLogEntry, "[%s:%d] %s In: wVID=0x%4x\n", unsigned(wVID));
    CDC_LOG(kLogEntry, "[%s:%d] %s In: wPID=0x%4x\n", unsigned(wPID));
    CDC_LOG(kLogEntry, "[%s:%d] %s In: nCheckCarrierSheet=%d\n", nCheckCarrierSheet);
    CDC_LOG(kLogEntry, "[%s:%d] %s In: nDoVerticalMerge=%d\n", nDoVerticalMerge);
    CDC_LOG(kLogEntry, "[%s:%d] %s In: lDstChannelSeq=%d\n", int(lDstChannelSeq));
    CDC_LOG(kLogEntry, "[%s:%d] %s In: plStatus=%p\n", static_cast<void*>(plStatus));

    CarrierPageSettings page;
    page.vendorId = wVID, page.productId = wPID;
    // Internal settings and duplex are fixed at 1, as this entry takes no arguments for them and
    // always works on a front and a rear image.
    page.internalSettings = 1, page.adaptiveMode = nAdaptiveMode, page.firstDoc = nIsFirstScan;
    page.setPaddedColor = nDoSetPaddedColor, page.detectDocType = nDoDetectDocType;
    page.fillR = byFillR, page.fillG = byFillG, page.fillB = byFillB;
    page.getRotateAngle = nGetRotateAngle, page.orientationAngle = nRotateAngle;
    page.resolutionUnit = lResolutionUnit;
    page.extraCrop = {lExtraCrop_Top, lExtraCrop_Bottom, lExtraCrop_Left, lExtraCrop_Right};
    page.edgeFill = {lEdgeFill_Top, lEdgeFill_Bottom, lEdgeFill_Left, lEdgeFill_Right};
    page.isDuplex = 1;
    page.frontRotateAngle = nFrontRotateAngle, page.rearRotateAngle = nRearRotateAngle;
    page.frontVerticalNoFlip = nFrontVerticalNoFlip;

    CarrierSwitches sw;
    sw.crop = nDoCrop, sw.cropReferFront = nDoCropReferFront, sw.cropWithinImage = nDoCropWithinImage;
    sw.deskew = nDoDeskew, sw.deskewReferFront = nDoDeskewReferFront;
    sw.keepShadow = nKeepShadow, sw.switchBackground = nDoSwitchBackground, sw.pageMode = nIsPageMode;
    // The chroma counterpart and mergeMode have no argument here and keep their defaults; the
    // merge is requested through m2sMergeOptions instead of the strip's options.
    sw.useBackgroundLum = nDoUseBgLum;
    sw.fillBadPixels = nDoFillBadPixels, sw.erodeDarkBorder = nDoErodeDarkBorder;
    sw.checkCarrierSheet = nCheckCarrierSheet, sw.notTopAligned = nIsNotTopAlignedDoc, sw.a5Sheet = nIsA5Sheet;
    sw.verticalMerge = nDoVerticalMerge;
    sw.disableSideRecognize = nDisableSideRecognize, sw.sideInvert = nDoSideInvert;

    // Only rear sets isRear, front relies on the default. Shadows, side range and background
    // colour are given per side, while everything in page and sw applies to both.
    CarrierSideSettings front, rear;
    front.shadow = {lShadow_F_Top, lShadow_F_Bottom, lShadow_F_Left, lShadow_F_Right};
    front.detectSideRange = lDetectSideRange_F, front.bgColor = nBGColorA;
    rear.isRear = 1;
    rear.shadow = {lShadow_R_Top, lShadow_R_Bottom, lShadow_R_Left, lShadow_R_Right};
    rear.detectSideRange = lDetectSideRange_R, rear.bgColor = nBGColorB;

    CarrierImage image;
    image.pixels = pSrcA, image.bitsPerPixel = lBitsPerPixel, image.channelSeq = lSrcChannelSeq;
    image.width = lWidth, image.height = lHeight, image.bytesPerLine = lBytesPerLine;
    image.xResolution = lXResolution, image.yResolution = lYResolution;

    MergeCall call{page, sw, front, rear, image, pSrcB, lDstChannelSeq, nEnableBGColor, pDst, plStatus != nullptr, {}};
    // Starts as false because run can return before it reaches m2sOutputBuffer, and m2sDropOutput
    // still needs a defined value then.
    bool allocated = false;
    const int32_t rc = call.run(&allocated);
    MergeResult& r = call.r;
    // Only codes of 0 or less go through the table. With 1 the message set inside run stands,
    // which keeps the answer of a refused buffer.
    if (rc <= 0) r.message = m2sFailureMessage(rc);
    // Covers both translated codes and a refused buffer. The bad pixel counts are not cleared, so
    // a count from the front can still be reported when the rear fails.
    if (r.message.message != 0) {
        m2sDropOutput(pDst, allocated);
        r.width = r.height = r.bytesPerLine = 0;
    }
    if (plBadPixelsCountA) *plBadPixelsCountA = r.badPixelsA;
    if (plBadPixelsCountB) *plBadPixelsCountB = r.badPixelsB;
    if (plDstWidth) *plDstWidth = r.width;
    if (plDstHeight) *plDstHeight = r.height;
    if (plDstBytesPerLine) *plDstBytesPerLine = r.bytesPerLine;
    CDC_LOG(kLogEntry, "[%s:%d] %s Out: *plDstWidth=%d\n", int(r.width));
    CDC_LOG(kLogEntry, "[%s:%d] %s Out: *plDstHeight=%d\n", int(r.height));
    if (plStatus) *plStatus = r.message.status;
    // Called after the results have been copied out and on every path, so a failed page ends the
    // same way as a good one.
    m2sModesOff();
    CDC_LOG(kLogEntry, "[%s:%d] %s MSGOut: %d\n", int(r.message.message));
    return r.message.message;
}
