// Building the engine call of DeskewCropCont and running it on either engine.
#include "imagelib/exports/strip_crop_request.h"

#include "imagelib/cropdeskew/carrier_entries.h"
#include "imagelib/cropdeskew/strip_entry.h"

// Each Rotate from 1 to 5 turns deskewing on, and only Rotate 0 can ask for a crop within the
// image, through AutoCrop bit 0x02. Other values get the zeroed struct: no deskew, no turn.
StripRotation StripRotationOf(const void* pSrc, const NIDATA& ni)
{
    const NIOutImage& out = ni.OutImage;
    switch (out.Rotate) {
    case 0: return {0, (out.AutoCrop & 0x02) ? 1 : 0, 0};
    case 1: return {1, 0, 0};
    case 2: {
        // The detected angle is negated, so 90 becomes -90. Without an answer the angle is 0 and
        // deskewing stays on.
        const std::optional<int32_t> degrees = DetectOrientationDegrees(pSrc, ni, "DeskewCropCont");
        return {1, 0, degrees ? -*degrees : 0};
    }
    case 3: return {1, 0, 90};
    case 4: return {1, 0, 270};
    case 5: return {1, 0, 180};
    default: return {};
    }
}

// On false, *side is left untouched. The isFirstDoc set here is provisional: DeskewCropCont keeps
// it as its job start mark, then overwrites it with what StartsAsFirstDocument answers.
bool StripSideOf(const NIDATA& ni, StripSide* side)
{
    const NIInImage& in = ni.InImage;
    // CurPages 0 starts a job as 1 does. A duplex rear, page 2, does not.
    const int32_t startsJob = in.CurPages <= 1 ? 1 : 0;
    switch (in.ScanType) {
    case 1:
    case 3: *side = {SideOf(in), 0, startsJob, 0}; return true;
    // Only duplex can set cropReferFront, and AutoCrop bit 0x40 turns it off. The front carries it
    // too, which is how DeskewCropCont knows to record that page for its rear.
    case 2: *side = {SideOf(in), 1, startsJob, (ni.OutImage.AutoCrop & 0x40) ? 0 : 1}; return true;
    default: return false;
    }
}

namespace {

// The carrier-sheet layer's switches of a duplex page from OutImage.Merge2Side.
void SetCarrierSwitches(const NIDATA& ni, StripCropRequest& r)
{
    if (!r.side.isDuplex) return;
    const uint8_t m = ni.OutImage.Merge2Side, autoCrop = ni.OutImage.AutoCrop;
    r.isMergeMode = m & 0x01;
    // Both 0x01 and 0x08 must be set before 0x10 counts: 0x19 gives doSideInvert 1, while 0x11
    // leaves it and disableSideRecognize at 0.
    if ((m & 0x09) == 0x09) {
        r.disableSideRecognize = 1;
        r.doSideInvert = (m & 0x10) ? 1 : 0;
    }
    r.isVerticalMerge = (m & 0x80) ? 1 : 0;
    // Bits 0x20 and 0x40 have the same effect here, and neither has one without 0x80.
    if (m & 0x80) r.frontVerticalNoFlip = (m & 0x20) ? 1 : (m & 0x40) ? 1 : 0;
    // Tested apart from 0x80, and only the current side's angle is filled; the other stays 0. A
    // front with 0xA0 and Rotate 3 gets isVerticalMerge 1, frontVerticalNoFlip 1 and
    // frontRotateAngle 90.
    if (m & 0x20) (r.side.isRear ? r.rearRotateAngle : r.frontRotateAngle) = int32_t(r.orientationAngle);
    r.isA5Sheet = (autoCrop & 0x08) ? 0 : 1;
    r.isNotTopAlignedDoc = (autoCrop & 0x80) ? 1 : 0;
}

}  // namespace

StripCropRequest BuildStripCropRequest(const void* pSrc, const NIDATA& ni, const StripSide& side,
                                       const CropScannerSettings& settings, const ReloadOverrides& overrides)
{
    const NIInImage& in = ni.InImage;
    StripCropRequest r;
    r.ids = ScannerIdsOf(ni.Model);
    r.source = SourceRegionOf(pSrc, in);
    r.side = side;
    r.adaptiveMode = settings.adaptiveMode;
    r.doCropping = ni.OutImage.AutoCrop & 0x01;
    // With Rotate 2 this runs the detection on the strip given. AnalyseHeldPage reuses the angle
    // stored in the request, so ending a page does not detect again.
    const StripRotation rotation = StripRotationOf(pSrc, ni);
    r.doDeskewing = rotation.doDeskewing;
    r.doCropWithinImage = rotation.doCropWithinImage;
    r.orientationAngle = rotation.orientationAngle;
    r.keepShadow = settings.keepShadow;
    r.switchBackground = settings.switchBackground;
    r.fillBadPixels = settings.fillBadPixels;
    r.isPageMode = settings.pageMode;
    r.useBackgroundLum = settings.useBackgroundLum;
    r.useBackgroundChr = settings.useBackgroundChr;
    r.edge = EdgeCleanupSwitchesOf(ni.OutImage.EdgeCleanup, overrides.erodeDarkBorder);
    r.backing = BackingOf(in, overrides.backgroundColour);
    r.bitsPerPixel = in.BitsPerPixel;
    r.width = in.Pixel;
    // The lines of this strip alone. When strips are held, TakeStripRows and AnalyseHeldPage
    // replace it in their copy, together with the pixels and the step, by those of the held rows.
    r.height = in.Line;
    r.xRes = in.XRes;
    r.yRes = in.YRes;
    r.extraCrop = ExtraCropOf(settings.extraCrop, ni);
    r.shadow = side.isRear ? settings.shadowRear : settings.shadowFront;
    r.edgeFill = EdgeFillOf(settings.edgeFill, ni);
    r.detectSideRange = side.isRear ? settings.sideRangeRear : settings.sideRangeFront;
    r.fill = StripFillColourOf(ni);
    // Must follow the assignments of side and orientationAngle, which it reads back from r.
    SetCarrierSwitches(ni, r);
    return r;
}

// Constants of every call: the engine's own settings, no deskew referred to the front,
// no end-of-page gap.
constexpr int32_t kInternalSettings = 1, kDeskewReferFront = 0;
// Passed to the plain engine only; the carrier-sheet call has no place for it.
constexpr int64_t kEndOfPageGap = 0;

// The arguments go by position and many are plain integers, so a swapped pair can compile
// unnoticed: keep the order of cdcCropDeskewCont. The answer starts at zero, so a field the engine
// does not write reads 0.
StripCropAnswer RunPlainStripCrop(const StripCropRequest& r)
{
    StripCropAnswer a;
    a.message = cdcCropDeskewCont(
        r.ids.vid, r.ids.pid, r.source.pixels, r.side.isRear, kInternalSettings, r.adaptiveMode, r.side.isFirstDoc,
        r.doCropping, r.side.cropReferFront, r.doCropWithinImage, r.doDeskewing, kDeskewReferFront, r.keepShadow,
        r.switchBackground, r.edge.setPaddedColor, r.fillBadPixels, r.edge.erodeDarkBorder, r.edge.detectDocType,
        r.isPageMode, r.backing.enable, r.backing.colour, r.useBackgroundLum, r.useBackgroundChr, r.bitsPerPixel,
        r.source.channelSeq, r.width, r.height, r.source.bytesPerLine, r.xRes, r.yRes, kEndOfPageGap,
        kCropResolutionUnit, r.extraCrop.top, r.extraCrop.bottom, r.extraCrop.left, r.extraCrop.right, r.shadow.top,
        r.shadow.bottom, r.shadow.left, r.shadow.right, r.edgeFill.top, r.edgeFill.bottom, r.edgeFill.left,
        r.edgeFill.right, r.detectSideRange, r.orientationAngle, r.fill.r, r.fill.g, r.fill.b, &a.badPixels,
        &a.skewAngle, &a.requestLines, &a.width, &a.height, &a.status);
    return a;
}

// The order differs from the plain call: isDuplex comes before isRear, and the nine carrier
// switches sit between useBackgroundChr and bitsPerPixel. A new common argument has to be placed
// in each call separately.
StripCropAnswer RunCarrierStripCrop(const StripCropRequest& r)
{
    StripCropAnswer a;
    a.message = m2sCarrierSheet(
        r.ids.vid, r.ids.pid, r.source.pixels, r.side.isDuplex, r.side.isRear, kInternalSettings, r.adaptiveMode,
        r.side.isFirstDoc, r.doCropping, r.side.cropReferFront, r.doCropWithinImage, r.doDeskewing, kDeskewReferFront,
        r.keepShadow, r.switchBackground, r.edge.setPaddedColor, r.fillBadPixels, r.edge.erodeDarkBorder,
        r.edge.detectDocType, r.isPageMode, r.backing.enable, r.backing.colour, r.useBackgroundLum,
        r.useBackgroundChr, r.isA5Sheet, r.isMergeMode, r.isVerticalMerge, r.disableSideRecognize, r.doSideInvert,
        r.isNotTopAlignedDoc, r.frontRotateAngle, r.rearRotateAngle, r.frontVerticalNoFlip, r.bitsPerPixel,
        r.source.channelSeq, r.width, r.height, r.source.bytesPerLine, r.xRes, r.yRes, kCropResolutionUnit,
        r.extraCrop.top, r.extraCrop.bottom, r.extraCrop.left, r.extraCrop.right, r.shadow.top, r.shadow.bottom,
        r.shadow.left, r.shadow.right, r.edgeFill.top, r.edgeFill.bottom, r.edgeFill.left, r.edgeFill.right,
        r.detectSideRange, r.orientationAngle, r.fill.r, r.fill.g, r.fill.b, &a.badPixels, &a.skewAngle,
        &a.requestLines, &a.width, &a.height, &a.status);
    return a;
}
