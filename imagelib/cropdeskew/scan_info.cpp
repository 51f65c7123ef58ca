// Scan info, page-start reset, deletes and record-set reset of the engine records.
#include "imagelib/cropdeskew/scan_info.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/model_defaults.h"
#include "imagelib/cropdeskew/pixel_layout.h"

namespace {

// Marks the half as failed and hands back kCdcNoMemory, so a caller can report and return in one
// statement. cdcSetScanInfo clears the same flag only just before CarryOver, so a failure raised
// there or earlier in the call is still set when the call returns.
int MemoryFailure(CDCInfo& info, CdcSide side, uint64_t size)
{
    CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(size));
    cdcHalf(side, info.nErrorA, info.nErrorB) = 1;
    return kCdcNoMemory;
}

// Moves the half's next top extension into place, then appends the next page's carried
// lines below it.
int CarryOver(CdcSide side, int32_t bytesPerLine, CDCIn& in, CDCInfo& info)
{
    // These are references into the records, chosen once for the half, so each assignment below
    // changes the A or B field itself.
    uint8_t*& ext = cdcHalf(side, in.pTopExImageA, in.pTopExImageB);
    int32_t& extLines = cdcHalf(side, in.nTopExImageALines, in.nTopExImageBLines);
    uint8_t*& extNext = cdcHalf(side, in.pTopExImageANext, in.pTopExImageBNext);
    int32_t& extNextLines = cdcHalf(side, in.nTopExImageANextLines, in.nTopExImageBNextLines);
    uint8_t*& top = cdcHalf(side, in.pTopImageANext, in.pTopImageBNext);
    int32_t& topLines = cdcHalf(side, in.nTopImageANextLines, in.nTopImageBNextLines);

    // Rows kept from a page of another width are no top for this one: read at this page's
    // stride they would be sheared, or read past.
    if (cdcHalf(side, in.nTopExImageANextStep, in.nTopExImageBNextStep) != bytesPerLine) {
        // The extension and the carried lines are tested separately because each was stored with
        // its own step; one can be dropped while the other is kept.
        cdcFree(extNext, "pIn->pTopExImageNext");
        extNextLines = 0;
    }
    if (cdcHalf(side, in.nTopImageANextStep, in.nTopImageBNextStep) != bytesPerLine) {
        cdcFree(top, "pIn->pTopImageNext");
        topLines = 0;
    }
    // Ownership moves from the next slot to the current one. The old extension is freed first, and
    // the next slot is nulled afterwards so that one buffer never has two owners.
    cdcFree(ext, "pIn->pTopExImage");
    ext = extNext;
    extLines = extNextLines;
    extNext = nullptr;
    extNextLines = 0;

    const int32_t carried = top ? topLines : 0;
    if (carried >= 1) {
        // Counts only the lines carried from the previous page, not the extension rows above them.
        // With 30 extension rows and 10 carried lines, nCarryLines is 10 while extLines ends at
        // 40.
        in.nCarryLines = carried;
        // With no extension rows to join, the carried buffer becomes the extension without a copy.
        // Setting top to null keeps the free at the end of the method from releasing the buffer
        // just handed over.
        if (extLines < 1) {
            cdcFree(ext, "pIn->pTopExImage");
            ext = top;
            extLines = carried;
            top = nullptr;
        } else {
            const uint64_t lineBytes = uint64_t(bytesPerLine > 0 ? bytesPerLine : 0);
            // The sum and product are taken in 64 bits, since rows times stride can exceed 32
            // bits. A stride below zero counts as zero bytes a line.
            const uint64_t size = (uint64_t(extLines) + uint64_t(carried)) * lineBytes;
            auto* joined = static_cast<uint8_t*>(cdcAllocateRetry(nullptr, size));
            if (!joined) {
                // When the join fails the carried lines are given up, but the extension keeps its
                // own rows and an unchanged line count, so pointer and count still agree.
                cdcFree(top, "pIn->pTopImageNext");
                topLines = 0;
                return MemoryFailure(info, side, size);
            }
            // The order gives the vertical position: extension rows first, carried lines directly
            // below. For 30 and 10 rows of 2400 bytes the buffer holds 96000 bytes and the carried
            // lines start at byte 72000.
            std::memcpy(joined, ext, uint64_t(extLines) * lineBytes);
            std::memcpy(joined + uint64_t(extLines) * lineBytes, top, uint64_t(carried) * lineBytes);
            cdcFree(ext, "pIn->pTopExImage");
            cdcFree(top, "pIn->pTopImageNext");
            ext = joined;
            extLines += carried;
        }
    }
    cdcFree(top, "pIn->pTopImageNext");
    topLines = 0;
    return kCdcOk;
}

// The backing's per-column values were measured on an earlier sheet of the job. A wider
// sheet must not read past them: the compensation grows with none for the new columns,
// and a line pair that does not cover the sheet is not used.
int FitBackingToWidth(CDCBackground& bg, CdcSide side, int32_t width, CDCInfo& info)
{
    int32_t*& comp = cdcHalf(side, bg.pBgPixelCompA, bg.pBgPixelCompB);
    int32_t& compWidth = cdcHalf(side, bg.nBgCompWidthA, bg.nBgCompWidthB);
    // Only a wider sheet triggers the copy; a narrower one keeps the longer array, whose extra
    // columns are then just not needed. Growing from 2480 to 2550 columns copies 2480 values and
    // adds 70 zeros.
    if (comp && compWidth < width) {
        const uint64_t size = uint64_t(width) * 4;
        auto* wider = static_cast<int32_t*>(cdcAllocateRetry(nullptr, size));
        if (!wider) return MemoryFailure(info, side, size);
        std::memcpy(wider, comp, size_t(compWidth) * 4);
        std::fill(wider + compWidth, wider + width, 0);
        // The old array is freed only after its values are copied, and a failed allocation above
        // returns with the old array and width still in place.
        cdcFree(comp, "pBg->pBgPixelComp");
        comp = wider;
        compWidth = width;
    }
    int32_t*& line = cdcHalf(side, bg.pBgLineA, bg.pBgLineB);
    int32_t& lineSize = cdcHalf(side, bg.nBgLineSizeA, bg.nBgLineSizeB);
    if (line && lineSize < width) {
        CDC_LOG(kCdcLogCall, "[%s:%d] %s The line pairs background is narrower than the page: not used.\n");
        cdcFree(line, "pBg->pBgLine");
        // pBgLine2 is nulled without being freed, as in cdcResetInfo; pBgLine is the only one of
        // the two that is released. Clearing the line-pair flag also makes cdcSetScanInfo apply
        // its left and right backing check to this sheet.
        cdcHalf(side, bg.pBgLine2A, bg.pBgLine2B) = nullptr;
        cdcHalf(side, bg.IsLinePairA, bg.IsLinePairB) = 0;
        lineSize = 0;
    }
    return kCdcOk;
}

}  // namespace

// Prepares the records for one page: clears what the last call left, fits the backing data to the
// width, derives the effective switches from the requested ones, then brings in the rows kept from
// the previous page. A memory failure in the backing steps returns before the switches are copied,
// which leaves them at their cleared values.
int cdcSetScanInfo(const CDCScanInfoArgs& a, CDCBackground& bg, CDCIn& in, CDCInfo& info)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    CDC_LOG(kCdcLogCall, "[%s:%d] %s IsRearSide=%d\n", int(a.side));
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Width=%d\n", a.Width);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s WidthStep=%d\n", a.WidthStep);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s SzEOPGap=%f\n", a.SzEOPGap);
    // Both deletes must come before any field is filled, since they zero many of the fields set
    // below. The input delete also picks its half from in.side(), which still describes the last
    // call until IsRearSide is set further down.
    cdcDeleteInputInfo(in);
    cdcDeleteCDCInfo(info);

    const CdcSide side = a.side;
    const int32_t bgValid = cdcHalf(side, bg.IsBgValidA, bg.IsBgValidB);
    const int32_t bgVal = cdcHalf(side, bg.backgroundValA, bg.backgroundValB);
    bg.DoUseBackgroundLum = a.DoUseBackgroundLum;
    bg.DoUseBackgroundChr = a.DoUseBackgroundChr;
    // Decided from the requested luminance switch, before the side check below may turn that
    // switch off. Moving this line below that check would change its result for uneven backings.
    bg.doGetBackgroundRegionEdge = (bgValid && bg.DoUseBackgroundLum) ? a.doGetBackgroundRegionEdge : 0;
    int32_t*& comp = cdcHalf(side, bg.pBgPixelCompA, bg.pBgPixelCompB);
    // After a reset the half has no compensation array, so it starts with zero for each column.
    // Its width is recorded with it, and FitBackingToWidth then has nothing to grow.
    if (!comp) {
        const uint64_t size = uint64_t(a.Width > 0 ? a.Width : 0) * 4;
        comp = static_cast<int32_t*>(cdcAllocateRetry(nullptr, size));
        if (!comp) return MemoryFailure(info, side, size);
        std::memset(comp, 0, size);
        cdcHalf(side, bg.nBgCompWidthA, bg.nBgCompWidthB) = a.Width > 0 ? a.Width : 0;
    }
    // Must run before the line-pair test below, because it can drop a line pair that is too narrow
    // and clear the flag tested there.
    if (const int rc = FitBackingToWidth(bg, side, a.Width, info); rc != kCdcOk) return rc;
    if (!cdcHalf(side, bg.IsLinePairA, bg.IsLinePairB)) {
        const int32_t left = cdcHalf(side, bg.backgroundValLA, bg.backgroundValLB);
        const int32_t right = cdcHalf(side, bg.backgroundValRA, bg.backgroundValRB);
        // Without a line pair, a backing whose left or right value is more than 8 away from the
        // main value is not used for luminance. With a main value of 40, a left value of 48 keeps
        // the switch and 49 clears it.
        if (std::abs(left - bgVal) > 8 || std::abs(right - bgVal) > 8) bg.DoUseBackgroundLum = 0;
    }

    in.IsPageMode = a.IsPageMode;
    in.IsRearSide = int32_t(side);
    // Page mode uses no gap; otherwise 0.08 is the lower limit. A request of 0.05 becomes 0.08,
    // and 0.2 stays 0.2.
    in.SzEOPGap = a.IsPageMode ? 0.0 : (a.SzEOPGap > 0.08 ? a.SzEOPGap : 0.08);

    info.nAdaptiveMode = a.AdaptiveMode ? 1 : 0;
    info.DoCrop = a.DoCrop;
    // Deskew takes precedence: when it is on, cropping within the image is turned off whatever the
    // caller asked.
    info.nDoCropWithinImage = a.DoDeskew ? 0 : a.nDoCropWithinImage;
    info.DoDeskew = a.DoDeskew;
    // The effective switch needs a valid backing no brighter than 64 whose luminance is still in
    // use after the side check. The request itself is kept unchanged in DoSwitchBackground.
    info.nDoSwitchBackgroundEff = (bg.DoUseBackgroundLum && bgValid && bgVal <= 64) ? a.DoSwitchBackground : 0;
    info.DoSwitchBackground = a.DoSwitchBackground;
    info.DoKeepShadow = a.DoKeepShadow;
    info.IsNoOutput = a.IsNoOutput;
    info.DoCropReferFront = a.DoCropReferFront;
    info.DoDeskewReferFront = a.DoDeskewReferFront;
    info.DisableDetectBadPixels = a.DisableDetectBadPixels;
    // Only the exact value 1 forces filling off; any other value of DisableDetectBadPixels passes
    // the caller's fill setting through.
    info.DoFillBadPixels = a.DisableDetectBadPixels == 1 ? 0 : a.DoFillBadPixels;
    info.DoFillCalibrationLine = a.DoFillCalibrationLine;
    info.DoErodeDarkBorder = a.DoErodeDarkBorder;
    info.nNoShadow_T = a.nNoShadow_T;
    info.nNoShadow_L = a.nNoShadow_L;
    info.nNoShadow_R = a.nNoShadow_R;
    info.nNoShadow_B = a.nNoShadow_B;
    info.ExtraCropT = a.ExtraCropT;
    info.ExtraCropL = a.ExtraCropL;
    info.ExtraCropR = a.ExtraCropR;
    info.ExtraCropB = a.ExtraCropB;
    info.ShadowT = a.ShadowT;
    info.ShadowL = a.ShadowL;
    info.ShadowR = a.ShadowR;
    info.ShadowB = a.ShadowB;
    info.EdgeFillT = a.EdgeFillT;
    info.EdgeFillL = a.EdgeFillL;
    info.EdgeFillR = a.EdgeFillR;
    info.EdgeFillB = a.EdgeFillB;
    info.DetectDocType = a.DetectDocType;
    info.DetectDocLong = a.DetectDocLong;
    info.DetectDocShort = a.DetectDocShort;
    info.DetectDocBorderL = a.DetectDocBorderL;
    info.DetectDocBorderS = a.DetectDocBorderS;
    info.doDetectDocCutCorners = a.doDetectDocCutCorners;
    in.nCarryLines = 0;
    in.XResolution = a.XResolution;
    in.YResolution = a.YResolution;

    int32_t& measured = cdcHalf(side, in.nBgMeasuredA, in.nBgMeasuredB);
    // A one-time flag: cdcResetInfo sets the half's nBgMeasured to 1, and this call moves it into
    // nIsBgStrip and clears it. A following call therefore sees 0 unless the flag has been set
    // again.
    in.nIsBgStrip = measured;
    measured = 0;
    cdcHalf(side, info.dExtraMarginA, info.dExtraMarginB) = 0;
    cdcHalf(side, info.nErrorA, info.nErrorB) = 0;
    // Comes after the error flag is cleared, so that a memory failure while joining rows remains
    // visible in the record.
    const int rc = CarryOver(side, a.WidthStep, in, info);
    CDC_LOG(kCdcLogInner, "[%s:%d] %s MSGOut: %d\n", rc);
    return rc;
}

// Releases the input data of one call. The next extension and the carried lines are left alone,
// because CarryOver still needs them for the following page; cdcForgetCarriedRows is what drops
// those.
void cdcDeleteInputInfo(CDCIn& in)
{
    cdcFree(in.pCalLLOI, "pIn->pCalLLOI");
    cdcFree(in.pPOI, "pIn->pPOI");
    const CdcSide side = in.side();
    cdcFree(cdcHalf(side, in.pTopExImageA, in.pTopExImageB), "pIn->pTopExImage");
    cdcHalf(side, in.nTopExImageALines, in.nTopExImageBLines) = 0;
    // The Data and Extra pointers are only nulled; the frees above act on the base pointers alone.
    in.pCalLLOIData = in.pCalLLOIExtra = nullptr;
    in.pPOIData = in.pPOIExtra = nullptr;
    in.nPOILength = 0;
    in.nCarryLines = 0;
    in.nScannedHeight = 0;
    CDC_LOG(kCdcLogInner, "[%s:%d] %s cdcDeleteInputInfo: Out\n");
}

// Frees the sample, edge and region buffers but leaves their sizes, steps and origin pointers as
// they were. cdcDeleteCDCInfo resets those as well.
void cdcReleaseSampleBuffers(CDCInfo& info)
{
    cdcFree(info.pnSmpLineBg, "pInfo->pnSmpLineBg");
    cdcFree(info.pnSmpLineComBg, "pInfo->pnSmpLineComBg");
    cdcFree(info.pSmpImageOrg, "pInfo->pSmpImageOrg");
    cdcFree(info.pSmpImageLum, "pInfo->pSmpImageLum");
    cdcFree(info.pEdge, "pInfo->pEdge");
    cdcFree(info.pROI, "pInfo->pROI");
}

// Clears what belongs to a single call. Values kept per half, such as the last angle, the error
// flag and the last image's bottom positions, survive it and are cleared in cdcResetInfo.
void cdcDeleteCDCInfo(CDCInfo& info)
{
    cdcReleaseSampleBuffers(info);
    // Per-call switches run from nAdaptiveMode to nDoSwitchBackgroundEff.
    info.nAdaptiveMode = info.DoCrop = info.nDoCropWithinImage = info.DoDeskew = 0;
    info.DoSwitchBackground = info.DoKeepShadow = info.IsNoOutput = 0;
    info.DoCropReferFront = info.DoDeskewReferFront = 0;
    info.DisableDetectBadPixels = info.DoFillBadPixels = info.DoFillCalibrationLine = 0;
    info.DoErodeDarkBorder = 0;
    info.nNoShadow_T = info.nNoShadow_L = info.nNoShadow_R = info.nNoShadow_B = 0;
    info.nDoSwitchBackgroundEff = 0;
    info.fScaleX = info.fScaleY = 1.0f;
    // These must not outlive the edge and region buffers released at the top of this method.
    info.pEdgeOrigin = info.pROIOrigin = nullptr;
    info.SampleWidth = info.SampleHeight = info.SmpHeightExtra = 0;
    info.nScaleOriginPos = info.SampleResolution = 0;
    info.nSmpWidthStep = info.nEdgeWidthStep = info.nEdgeOriginOffset = 0;
    info.nEdgeSize = 0;
    info.nROIWidthStep = 0;
    info.nIsContStrip = 0;
    info.nSmpTopExRows = 0;
    info.CroppingInfo = {};
    std::memset(info.nSideBorderCandidates, 0, sizeof(info.nSideBorderCandidates));
    info.nDocPos_Top = info.nDocPos_Left = info.nDocPos_Right = info.nDocPos_Bottom = -1;
    info.dTopOffset = 0;
    info.ExtraCropT = info.ExtraCropL = info.ExtraCropR = info.ExtraCropB = 0;
    info.ShadowT = info.ShadowL = info.ShadowR = info.ShadowB = 0;
    info.EdgeFillT = info.EdgeFillL = info.EdgeFillR = info.EdgeFillB = 0;
    info.DetectDocType = 0;
    info.DetectDocLong = info.DetectDocShort = info.DetectDocBorderL = info.DetectDocBorderS = 0;
    info.doDetectDocCutCorners = 0;
    CDC_LOG(kCdcLogInner, "[%s:%d] %s cdcDeleteCDCInfo: Out\n");
}

void cdcDeleteDocInfo(CDCDocInfo& doc)
{
    // Replaces the whole record, so a field added to CDCDocInfo is reset without an edit here,
    // unlike the other deletes, which name their fields. An owning raw pointer added to it would
    // have to be freed first.
    doc = CDCDocInfo{};
    CDC_LOG(kCdcLogInner, "[%s:%d] %s cdcDeleteDocInfo: Out\n");
}

// Frees the output mask and zeroes the page's results. The saved front size fields
// (IsFrontLFSValid and its width and height) are not touched here; KZResetCDC clears them.
void cdcDeleteOutputInfo(CDCOut& out)
{
    cdcFree(out.pbyOutMaskROI, "pOut->pbyOutMaskROI");
    out.nOutAngle = out.OutWidth = out.OutHeight = 0;
    out.dOutAngleA = out.dOutAngleB = 0;
    out.CropPosY_Beg = out.CropPosY_End = out.CropPosX_Beg = out.CropPosX_End = 0;
    out.IsSheetFrame = 0, out.dSheetCentreX = out.dSheetCentreY = 0;
    out.nOutMaskROIWidthStep = 0;
    CDC_LOG(kCdcLogInner, "[%s:%d] %s cdcDeleteOutputInfo: Out\n");
}

// Returns one half to its starting values. The four deletes and the colour, strip and resolution
// fields are shared by both halves, so resetting one side also discards the current call's data of
// the other; the cdcHalf fields of the other side keep their values.
void cdcResetInfo(CdcSide side, CDCBackground& bg, CDCIn& in, CDCInfo& info, CDCDocInfo& doc, CDCOut& out)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    cdcDeleteInputInfo(in);
    cdcDeleteCDCInfo(info);
    cdcDeleteDocInfo(doc);
    cdcDeleteOutputInfo(out);
    bg.IsBgColorMeasured = 0;
    bg.BgColorR = bg.BgColorG = bg.BgColorB = 0;
    in.nIsBgStrip = 1;
    in.XResolution = in.YResolution = 0;

    cdcHalf(side, bg.IsBgValidA, bg.IsBgValidB) = 0;
    cdcHalf(side, bg.DoDetectSideA, bg.DoDetectSideB) = 0;
    cdcHalf(side, bg.DoDetectHorizontalA, bg.DoDetectHorizontalB) = 1;
    cdcFree(cdcHalf(side, bg.pBgPixelCompA, bg.pBgPixelCompB), "pBg->pBgPixelComp");
    cdcHalf(side, bg.nBgCompWidthA, bg.nBgCompWidthB) = 0;
    cdcHalf(side, bg.IsLinePairA, bg.IsLinePairB) = 0;
    cdcFree(cdcHalf(side, bg.pBgLineA, bg.pBgLineB), "pBg->pBgLine");
    cdcHalf(side, bg.pBgLine2A, bg.pBgLine2B) = nullptr;
    cdcHalf(side, bg.nBgLineSizeA, bg.nBgLineSizeB) = 0;
    cdcHalf(side, bg.backgroundValA, bg.backgroundValB) = 0;
    // The same default serves both luminance differences of the half.
    const int32_t lumDiff = cdcDefaultBackgroundLumDiff(0, 0, 0);
    cdcHalf(side, bg.BackgroundLumDiffA, bg.BackgroundLumDiffB) = lumDiff;
    cdcHalf(side, bg.BackgroundLumVDiffA, bg.BackgroundLumVDiffB) = lumDiff;
    cdcHalf(side, bg.backgroundWBCbStepA, bg.backgroundWBCbStepB) = 0;
    cdcHalf(side, bg.backgroundWBCrStepA, bg.backgroundWBCrStepB) = 0;
    cdcHalf(side, bg.BackgroundChrDiffA, bg.BackgroundChrDiffB) = 128;
    cdcHalf(side, bg.IsBgUniformA, bg.IsBgUniformB) = 0;
    cdcHalf(side, bg.backgroundValLA, bg.backgroundValLB) = 0;
    cdcHalf(side, bg.backgroundValRA, bg.backgroundValRB) = 0;
    // Lets the first cdcSetScanInfo after the reset mark its page through nIsBgStrip.
    cdcHalf(side, in.nBgMeasuredA, in.nBgMeasuredB) = 1;
    cdcHalf(side, in.nSideStartedA, in.nSideStartedB) = 0;
    // The delete above freed the top extension of the last call's side only; a reset
    // leaves nothing of this half behind.
    cdcFree(cdcHalf(side, in.pTopExImageA, in.pTopExImageB), "pIn->pTopExImage");
    cdcHalf(side, in.nTopExImageALines, in.nTopExImageBLines) = 0;
    cdcForgetCarriedRows(in, info, side);
    cdcHalf(side, info.nErrorA, info.nErrorB) = 0;
    cdcHalf(side, info.dAngleLastA, info.dAngleLastB) = 0;
    cdcHalf(side, info.dExtraMarginA, info.dExtraMarginB) = 0;
    cdcHalf(side, info.IsDocFailedA, info.IsDocFailedB) = 0;
    // This state is shared by both sides but belongs to the front, so resetting the rear alone
    // leaves it standing.
    if (side == CdcSide::Front) {
        info.nReferFrontState = 1;
        info.nCSTerminateState = 1;
        info.nFrontAngleFound = 0;
    }
    CDC_LOG(kCdcLogInner, "[%s:%d] %s cdcResetInfo: Out\n");
}

// Breaks the link between the half's previous page and its next one: with both line counts at
// zero, CarryOver adds no rows above the next page. The stored steps keep their values, which has
// no effect while the counts are zero.
void cdcForgetCarriedRows(CDCIn& in, CDCInfo& info, CdcSide side)
{
    cdcFree(cdcHalf(side, in.pTopExImageANext, in.pTopExImageBNext), "pIn->pTopExImageNext");
    cdcHalf(side, in.nTopExImageANextLines, in.nTopExImageBNextLines) = 0;
    cdcFree(cdcHalf(side, in.pTopImageANext, in.pTopImageBNext), "pIn->pTopImageNext");
    cdcHalf(side, in.nTopImageANextLines, in.nTopImageBNextLines) = 0;
    cdcHalf(side, info.nLastImageBottomLeftPosA, info.nLastImageBottomLeftPosB) = 0;
    cdcHalf(side, info.nLastImageBottomPosA, info.nLastImageBottomPosB) = 0;
}

int KZResetCDC()
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    CDCModule& module = cdcModule();
    // The record set is chosen before the mode is cleared; in the other order a reset in carrier
    // sheet mode would always act on set 0.
    CDCRecordSet& set = cdcRecordSet(module.carrierSheetMode ? 1 : 0);
    module.carrierSheetMode = 0;
    // Both halves release every buffer they own; then nothing of the last pages (a
    // front's box kept for its rear, saved output sizes) outlives the reset: the set
    // starts as at load, with the reset values.
    // The rows a caller's strips brought are the caller's stream, not this page's: they
    // stay (the exports' resets drop them).
    const CdcStripRows stripRowsA = set.in.stripRowsA, stripRowsB = set.in.stripRowsB;
    // This first pass is for its frees: assigning a fresh set over the records would otherwise
    // lose the buffers they own.
    cdcResetInfo(CdcSide::Rear, set.bg, set.in, set.info, set.doc, set.out);
    cdcResetInfo(CdcSide::Front, set.bg, set.in, set.info, set.doc, set.out);
    set = CDCRecordSet{};
    set.in.stripRowsA = stripRowsA, set.in.stripRowsB = stripRowsB;
    // The second pass puts back the starting values that are not zero, such as the chrominance
    // difference of 128 and the default luminance differences.
    cdcResetInfo(CdcSide::Rear, set.bg, set.in, set.info, set.doc, set.out);
    cdcResetInfo(CdcSide::Front, set.bg, set.in, set.info, set.doc, set.out);
    set.bg.DoUseBackgroundLum = 1;
    set.bg.DoUseBackgroundChr = 1;
    set.bg.doGetBackgroundRegionEdge = 0;
    set.in.IsPageMode = 0;
    // Holds only until the next cdcSetScanInfo, which replaces it with 0 in page mode or with at
    // least 0.08.
    set.in.SzEOPGap = 0.04;
    set.out.IsFrontLFSValid = 0;
    set.out.nFrontLFSWidth = 0;
    set.out.nFrontLFSHeight = 0;
    CDC_LOG(kCdcLogInner, "[%s:%d] %s MSGOut: %d\n", 1);
    return 1;
}

void KZCDCSetDefaultBackgroundColor(int32_t nDepth, int32_t nEnableBGColor, int32_t nBGColor)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s cdcDefaultBackgroundColor: nDepth=%d, nEnableBGColor=%d, nBGColor=%d\n",
            nDepth, nEnableBGColor, nBGColor);
    cdcDefaultBackgroundColor(1, nDepth, nEnableBGColor, nBGColor, nullptr);
}

void cdcSetCSTerminateState(int32_t state)
{
    CDCInfo& info = cdcSelectedRecordSet().info;
    // The state is stored only while deskew or crop refers to the front; otherwise the call
    // changes nothing. Both switches are zero after cdcDeleteCDCInfo, so a call made between that
    // and the next cdcSetScanInfo is ignored.
    if (info.DoDeskewReferFront || info.DoCropReferFront) info.nCSTerminateState = state;
}

namespace {
// Names the sequences whose row in kTable uses byte 3: row 2 is 0, 1, 2, 3, row 4 is 2, 1, 0, 3
// and row 5 is 1, 2, 3, 0. A change to the table must be matched here.
bool IsFourByteSequence(int32_t sequence)
{
    return sequence == 2 || sequence == 4 || sequence == 5;
}
}  // namespace

// Gives the byte offsets of red, green and blue within a pixel. Colour fills all four entries of
// positions, gray only the first. For sequence 3 the result starts 2, 1, 0, so red is the third
// byte.
int cdcGetRGBChannelSequence(int32_t channels, int32_t sequence, int32_t positions[4])
{
    // The range test on sequence also protects the table lookup below, which has six rows.
    if ((channels != 1 && channels != 3 && channels != 4) || !positions || sequence < 0 || sequence > 5) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        return kCdcWrongParameters;
    }
    // A three-byte pixel has no fourth byte (and, for sequence 5, no byte 3 for blue).
    if (channels == 3 && IsFourByteSequence(sequence)) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Not support.\n");
        return kCdcNotSupported;
    }
    // Matters for gray, which returns with position 0; for colour the table row overwrites these
    // values.
    for (int32_t i = 0; i < channels; ++i) positions[i] = i;
    if (channels == 1) return kCdcOk;
    static const int32_t kTable[6][4] = {
        {0, 1, 2, 0}, {0, 1, 2, 0}, {0, 1, 2, 3}, {2, 1, 0, 0}, {2, 1, 0, 3}, {1, 2, 3, 0},
    };
    std::memcpy(positions, kTable[sequence], sizeof(kTable[sequence]));
    return kCdcOk;
}

// Accepts the same channel and sequence pairs as cdcGetRGBChannelSequence but adds the 8-bit
// condition and logs nothing, so it can serve as a plain test.
bool cdcIsSupportedFormat(int32_t depth, int32_t channels, int32_t sequence)
{
    if (depth != 8 || (channels != 1 && channels != 3 && channels != 4)) return false;
    if (sequence < 0 || sequence > 5) return false;
    return !(channels == 3 && IsFourByteSequence(sequence));
}

// Writes layout only on success. The result of cdcGetRGBChannelSequence needs no check, because
// the format test has already refused each combination it would reject. Four channels with
// sequence 5 give a layout of 4, 1, 2, 3.
int cdcPixelLayoutOf(int32_t depth, int32_t channels, int32_t channelSeq, CdcPixelLayout& layout)
{
    if (!cdcIsSupportedFormat(depth, channels, channelSeq)) return kCdcNotSupported;
    // The zeros are needed for gray, where only the first entry is written: all three colours then
    // read byte 0.
    int32_t pos[4] = {0, 0, 0, 0};
    cdcGetRGBChannelSequence(channels, channelSeq, pos);
    layout = CdcPixelLayout{channels, pos[0], pos[1], pos[2]};
    return kCdcOk;
}
