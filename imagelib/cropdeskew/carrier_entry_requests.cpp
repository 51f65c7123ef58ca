/*
 * Translates the settings of a carrier-sheet call into the records the layer underneath takes,
 * runs one side through that layer and maps its results to code pairs. m2sRequest stores the
 * option word it is handed, so a strip or merge word has to be built first. m2sRunSide then takes
 * that request with the one from m2sCSRequest and builds the side's own record itself. The
 * remaining helpers check image geometry and handle the output buffer. Nothing is kept here
 * between calls, but the background colour and the two modes are set in the library.
 */
#include "imagelib/cropdeskew/carrier_entry_requests.h"

#include <cstring>

#include "imagelib/cropdeskew/carrier_sheet_state.h"
#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/cropdeskew/image_call_checks.h"
#include "imagelib/cropdeskew/scan_info.h"
#include "imagelib/cropdeskew/strip_entry.h"

namespace {
constexpr uint32_t kLogEntry = 0x80000002;
constexpr uint32_t kLogLayer = 0x80000003;
using O = CDCOptions;

// Holds the bits that strip and merge calls share. Chrominance is a separate argument because the
// callers differ: a strip passes its switch, a whole-page merge passes true.
uint32_t commonOptions(const CarrierSwitches& sw, bool chrominance)
{
    uint32_t bits = cdcPackStripOptions(sw.crop ? 1 : 0, sw.cropWithinImage, sw.deskew, sw.keepShadow,
                                        sw.switchBackground, sw.pageMode, sw.useBackgroundLum, chrominance,
                                        sw.fillBadPixels, sw.erodeDarkBorder, sw.cropReferFront, sw.deskewReferFront);
    if (sw.a5Sheet) bits |= O::CarrierSheetOption13;
    // sideInvert counts only together with disableSideRecognize; alone it leaves no trace in the
    // word.
    if (sw.disableSideRecognize) {
        bits |= O::CarrierSheetOption18;
        if (sw.sideInvert) bits |= O::CarrierSheetOption19;
    }
    return bits;
}

constexpr uint32_t kNotTopAligned = O::DoUseBackgroundLum | O::CarrierSheetOption25 | O::doGetBackgroundRegionEdge;
}  // namespace

// CarrierSheet is set whatever checkCarrierSheet says, unlike in m2sMergeOptions. verticalMerge
// has no effect unless mergeMode is on.
uint32_t m2sStripOptions(const CarrierSwitches& sw)
{
    uint32_t bits = O::CarrierSheet;
    if (sw.notTopAligned) bits |= kNotTopAligned;
    // The change is made on a copy, since sw is the caller's. Clearing disableSideRecognize
    // outside merge mode also keeps sideInvert out of the word, because commonOptions nests one in
    // the other.
    CarrierSwitches s = sw;
    if (!sw.mergeMode) s.disableSideRecognize = 0;
    if (sw.mergeMode) {
        bits |= O::CarrierSheetOption10 | O::CarrierSheetOption17;
        if (sw.verticalMerge) bits |= O::CarrierSheetOption11;
    }
    return bits | commonOptions(s, sw.useBackgroundChr != 0);
}

uint32_t m2sMergeOptions(const CarrierSwitches& sw)
{
    uint32_t bits = O::CarrierSheetOption10;
    // Without the sheet check, notTopAligned is ignored, so none of the kNotTopAligned bits come
    // from it.
    if (sw.checkCarrierSheet) {
        bits |= O::CarrierSheet;
        if (sw.notTopAligned) bits |= kNotTopAligned;
    }
    if (sw.verticalMerge) bits |= O::CarrierSheetOption11;
    return bits | commonOptions(sw, true);
}

// Each side is adjusted against the extra crop of the same side, with 0.06 inch passed for top and
// bottom and 0.04 for left and right. A log line appears only for a side whose value changed.
CarrierSides m2sAdjustedEdgeFill(const CarrierSides& fill, const CarrierSides& crop, int64_t unit)
{
    auto adjust = [&](int64_t edge, int64_t extra, double inches, const char* line) {
        const int64_t adjusted = cdcAdjustedEdgeFill(edge, extra, 0, unit, inches);
        if (adjusted != edge) MDBG(kLogEntry, "", "", line, VELTRO_HERE, int(adjusted));
        return adjusted;
    };
    CarrierSides out;
    out.top = adjust(fill.top, crop.top, 0.06, "[%s:%d] %s In: Adjust EdgeFill range: lEdgeFill_Top=%d\n");
    out.left = adjust(fill.left, crop.left, 0.04, "[%s:%d] %s In: Adjust EdgeFill range: lEdgeFill_Left=%d\n");
    out.right = adjust(fill.right, crop.right, 0.04, "[%s:%d] %s In: Adjust EdgeFill range: lEdgeFill_Right=%d\n");
    out.bottom =
        adjust(fill.bottom, crop.bottom, 0.06, "[%s:%d] %s In: Adjust EdgeFill range: lEdgeFill_Bottom=%d\n");
    return out;
}

CDCRequest m2sRequest(const CarrierPageSettings& page, uint32_t options)
{
    CDCRequest r;
    r.wVID = page.vendorId, r.wPID = page.productId;
    r.nDoInternalSettings = page.internalSettings ? 1 : 0;
    r.nAdaptiveMode = page.adaptiveMode ? 1 : 0;
    r.nIsFirstDoc = page.firstDoc ? 1 : 0;
    r.options = options;
    r.lResolutionUnit = page.resolutionUnit;
    r.nDoSetPaddedColor = page.setPaddedColor;
    r.byFillR = page.fillR, r.byFillG = page.fillG, r.byFillB = page.fillB;
    r.nGetRotateAngle = page.getRotateAngle;
    r.lOrientationAngle = page.orientationAngle;
    r.lExtraCrop_Top = page.extraCrop.top, r.lExtraCrop_Bottom = page.extraCrop.bottom;
    r.lExtraCrop_Left = page.extraCrop.left, r.lExtraCrop_Right = page.extraCrop.right;
    const CarrierSides fill = m2sAdjustedEdgeFill(page.edgeFill, page.extraCrop, page.resolutionUnit);
    r.lEdgeFill_Top = fill.top, r.lEdgeFill_Bottom = fill.bottom;
    r.lEdgeFill_Left = fill.left, r.lEdgeFill_Right = fill.right;
    // Only the two low bits count, and the second matters only beside the first: 3 or 7 gives 3, 1
    // or 5 gives 1, 2 gives 0.
    r.nDocumentType = (page.detectDocType & 3) == 3 ? 3 : (page.detectDocType & 1) ? 1 : 0;
    return r;
}

CDCSRequest m2sCSRequest(const CarrierPageSettings& page)
{
    CDCSRequest r;
    r.nIsDuplex = page.isDuplex ? 1 : 0;
    r.nRearRotateAngle = page.rearRotateAngle;
    r.CarrierSheetType = m2sSetCarrierSheetType(0, 0);
    r.nFrontVerticalNoFlip = page.frontVerticalNoFlip ? 1 : 0;
    r.nFrontRotateAngle = page.frontRotateAngle;
    return r;
}

CDCSideRequest m2sSideRequest(const CarrierSideSettings& side)
{
    CDCSideRequest r;
    r.nIsRearSide = side.isRear ? 1 : 0;
    r.lShadow_Top = side.shadow.top, r.lShadow_Bottom = side.shadow.bottom;
    r.lShadow_Left = side.shadow.left, r.lShadow_Right = side.shadow.right;
    r.lDetectSideRange = side.detectSideRange;
    return r;
}

// Returns the layer's result unchanged. ready, angle, requestLines, width and height go straight
// to the layer; badPixels may be null.
int32_t m2sRunSide(const CDCSRequest& cs, const CDCRequest& request, const CarrierSideSettings& side,
                   const CarrierImage& image, int32_t enableBGColor, int64_t* ready, int64_t* badPixels,
                   float* angle, int64_t* requestLines, int64_t* width, int64_t* height)
{
    const CDCSideRequest sideRequest = m2sSideRequest(side);
    CDCBadPixels report;
    // The record goes in and comes back: it is cleared so that words[1] reads 0 if the layer
    // leaves it alone, and words[0] is set to 1 before the call.
    std::memset(&report, 0, sizeof(report));
    report.words[0] = 1;
    // The default background is library state and not an argument of KZCarrierSheet, so it has to
    // be set before each side is run.
    KZCDCSetDefaultBackgroundColor(8, enableBGColor, side.bgColor);
    MDBG(kLogLayer, "", "", "[%s:%d] %s KZCarrierSheet\n", VELTRO_HERE);
    const int32_t rc = KZCarrierSheet(&cs, &request, &sideRequest, image.pixels, image.width, image.height,
                                      image.bytesPerLine, 8, image.bitsPerPixel / 8, image.channelSeq,
                                      image.xResolution, image.yResolution, ready, &report, angle, requestLines,
                                      nullptr, nullptr, width, height);
    if (badPixels) *badPixels = report.words[1];
    return rc;
}

// The default also takes 0 and unlisted codes, so call this only once a result is known to be a
// failure.
CdcMessage m2sFailureMessage(int32_t r)
{
    switch (r) {
    case -10: return {-4003, -1013};
    case -9: return {-4001, -1012};
    case -4: return {-4002, -1006};
    case -3: return {-4004, -1015};
    default: return {-4003, -1007};
    }
}

// Differs from m2sFailureMessage in letting success through: unlisted results of 0 or more give
// {0, 0}, and 2 gives a zero first code with -1024. The same layer code can map differently in the
// two tables, as -4 does.
CdcMessage m2sReadMessage(int32_t r, bool written)
{
    switch (r) {
    case 2: return {0, -1024};
    // Both signs of 102 count as success if an image was written and as an error if none was.
    case 102:
    case -102: return written ? CdcMessage{0, 0} : CdcMessage{-4005, -1015};
    case -10: return {-4003, -1013};
    case -9: return {-4001, -1012};
    case -4: return {-4002, -1014};
    case -3: return {-4004, -1015};
    case -2: return {-4003, -1007};
    default: return r < 0 ? CdcMessage{-4000, -1007} : CdcMessage{0, 0};
    }
}

bool m2sImageFits(const CarrierImage& image)
{
    if (image.height <= 0 || image.width <= 0 || image.xResolution <= 0 || image.yResolution <= 0) return false;
    if (image.width > INT32_MAX || image.height > INT32_MAX || image.bytesPerLine > INT32_MAX) return false;
    // The row is rounded up to whole bytes: 10 pixels of 1 bit need (10 + 7) / 8 = 2 bytes. Width
    // is already limited to 31 bits here, which keeps the product within 64 bits for ordinary
    // depths.
    return (image.width * image.bitsPerPixel + 7) / 8 <= image.bytesPerLine;
}

int32_t m2sDestinationDepth(int64_t srcBitsPerPixel, int64_t dstChannelSeq)
{
    // An 8-bit source can only stay 8-bit; any other sequence is refused with 0.
    if (srcBitsPerPixel == 8) return dstChannelSeq == 0 ? 8 : 0;
    switch (dstChannelSeq) {
    case 0: return 8;
    case 1:
    case 3: return 24;
    case 2:
    case 4:
    case 5: return 32;
    default: return 0;
    }
}

void m2sCompactLines(uint8_t* image, int64_t lines, int64_t from, int64_t to)
{
    if (to >= from) return;
    for (int64_t y = 1; y < lines; ++y) std::memmove(image + y * to, image + y * from, size_t(to));
}

CdcMessage m2sOutputBuffer(uint8_t** pDst, uint64_t size, bool* allocated)
{
    *allocated = false;
    if (size >> 32) {  // the library allocator counts in 32 bits
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(size));
        return kCdcNoOutputMemory;
    }
    return cdcProvideOutput(pDst, size, allocated);
}

void m2sDropOutput(uint8_t** pDst, bool allocated)
{
    if (!pDst) return;
    if (allocated) return cdcReleaseOwnedOutput(pDst, true);
    *pDst = nullptr;  // a caller's buffer is not freed, only given up
    CDC_LOG(kLogEntry, "[%s:%d] %s Out: *pDst=%p\n", static_cast<void*>(*pDst));
}

void m2sModesOff()
{
    cdcSetBgSwitchMode(0);
    cdcSetPageMode(0);
}
