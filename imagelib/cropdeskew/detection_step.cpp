// The detection step of the crop and deskew engine.
#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/cropdeskew/detection_step.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_rounding.h"
#include "imagelib/cropdeskew/model_settings.h"
#include "imagelib/cropdeskew/output_geometry.h"
#include "imagelib/cropdeskew/refer_front_size.h"
#include "imagelib/cropdeskew/page_start.h"
#include "imagelib/cropdeskew/scan_info.h"
#include "imagelib/cropdeskew/sheet_outline.h"
#include "imagelib/cropdeskew/strip_preprocessing.h"
#include "imagelib/cropdeskew/top_extension.h"
#include "imagelib/cropdeskew/whole_document.h"

namespace {

// Finds the document in one strip of one page side and reports its angle, origin and output size.
// KZCropDeskewCont clears the previous records, narrows the arguments and runs a DetectionStep,
// whose run() decodes the request, starts the page side when needed, analyses the strip and then
// sizes the output. Results travel back in a DetectionOutcome, while the selected CDCRecordSet
// holds what the stages share, with separate fields for front and rear. The stages must keep this
// order, since each reads switches or records filled in by the one before.
struct DetectionOutcome {
    int rc = kCdcOk;
    bool checked = false;  // the call passed its argument checks
    int32_t requestLines = 0;
    int32_t originX = 0, originY = 0;
    int32_t outWidth = 0, outHeight = 0;
};

// Serves a single strip and is then discarded. It keeps references to both requests, which must
// outlive it, and writes into the globally selected record set, so two steps must not work on the
// same set at once.
class DetectionStep {
public:
    DetectionStep(const CDCRequest& request, const CDCSideRequest& sideRequest, const CdcDetectionStrip& strip,
                  CDCBadPixels* report)
        : req_(request), sideReq_(sideRequest), s_(strip), report_(report), set_(cdcSelectedRecordSet()),
          carrier_(cdcModule().carrierSheetMode != 0), options_(request.optionWord())
    {
    }

    DetectionOutcome run();

private:
    int decode();
    int strip();
    int outputSize();
    void referFront();
    void origin();
    // Whether the strip's luminance sample shows the backing beyond a sheet edge.
    bool backingShown() const
    {
        const CDCInfo& info = set_.info;
        OutlineRequest r;
        r.luma = {info.pSmpImageLum, info.SampleWidth, info.SampleHeight, info.nSmpWidthStep};
        r.boxLeft = info.nDocPos_Left, r.boxTop = info.nDocPos_Top;
        r.boxRight = info.nDocPos_Right, r.boxBottom = info.nDocPos_Bottom;
        return cdcSheetOutlineShowsBacking(r);
    }
    // Drops only the input and info records; the document and output records stay until the next
    // KZCropDeskewCont call clears them.
    void deleteStripRecords()
    {
        cdcDeleteInputInfo(set_.in);
        cdcDeleteCDCInfo(set_.info);
    }

    const CDCRequest& req_;
    const CDCSideRequest& sideReq_;
    CdcDetectionStrip s_;
    CDCBadPixels* report_;
    CDCRecordSet& set_;
    bool carrier_;
    CDCOptions options_;
    CdcSide side_ = CdcSide::Front;
    int32_t series_ = 0;
    int32_t orientation_ = 0;
    CDCScanInfoArgs a_;
    CDCModelSwitches sw_;
    int32_t doDetectScanArea_ = 1;
    DetectionOutcome o_;
};

DetectionOutcome DetectionStep::run()
{
    // Any value other than 1 counts as the front side.
    side_ = sideReq_.nIsRearSide == 1 ? CdcSide::Rear : CdcSide::Front;
    o_.rc = decode();
    if (o_.rc != kCdcOk) return o_;
    // Set before the page start, so a failure there or later makes KZCropDeskewCont raise the
    // side's error flag, while bad arguments do not.
    o_.checked = true;
    CDCInfo& info = set_.info;
    // A page side starts on the first document, or again when its error flag is 1, the value
    // KZCropDeskewCont stores after a checked call that gave no output size. The background
    // switches passed along come from decode(), which therefore has to run first.
    if (req_.nIsFirstDoc || cdcHalf(side_, info.nErrorA, info.nErrorB) == 1) {
        o_.rc = cdcStartPageSide(set_, side_, req_, series_, s_, sw_.doUseBackgroundLum, sw_.doUseBackgroundChr);
        if (o_.rc < 1) return o_;
        // Marked as started only after cdcStartPageSide has succeeded.
        cdcHalf(side_, set_.in.nSideStartedA, set_.in.nSideStartedB) = 1;
    }
    o_.rc = strip();
    // Sizing relies on the info record that strip() fills, so it is skipped on failure and the
    // partly filled records are dropped.
    if (o_.rc > 0) {
        o_.rc = outputSize();
    } else {
        deleteStripRecords();
        o_.requestLines = 0;
    }
    return o_;
}

// Argument checks, the option word and the request's lengths in inches.
int DetectionStep::decode()
{
    // This is where a null source is caught; KZCropDeskewCont passes pSrc on untested.
    if (s_.width < 1 || !s_.src || s_.bytesPerLine < 1 || s_.height < 1) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        return kCdcWrongParameters;
    }
    // The row check is done in 64 bits so that a large width times the channel count cannot
    // overflow: a width of 1000 with 3 channels needs at least 3000 bytes per line.
    if (s_.depth != 8 || s_.channelSeq < 0 || s_.channelSeq > 5 ||
        (s_.channels != 1 && s_.channels != 3 && s_.channels != 4) ||
        int64_t(s_.bytesPerLine) < int64_t(s_.width) * s_.channels) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        return kCdcNotSupported;
    }
    orientation_ = cdcOutAngleFromOrientation(req_.lOrientationAngle);
    if (s_.xResolution < 50 || s_.yResolution < 50) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        return kCdcNotSupported;
    }
    CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcCheckSeries\n");
    cdcCheckSeries(req_.wVID, req_.wPID, &series_);
    // The unit is the divisor for all lengths below, so zero and negative values must be refused
    // before it is used.
    if (req_.lResolutionUnit < 1) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        return kCdcWrongParameters;
    }
    const double unit = double(req_.lResolutionUnit);
    const CDCOptions& o = options_;
    // Never below 0.06 inch: with a unit of 300, a request of 15 gives 0.05 and is raised to 0.06,
    // while 30 gives 0.1 and stands.
    sw_.detectSideRange = std::max(0.06, double(sideReq_.lDetectSideRange) / unit);
    // Only a shadow length of exactly 0 sets the no-shadow mark for its edge.
    a_.nNoShadow_T = sideReq_.lShadow_Top == 0, a_.nNoShadow_L = sideReq_.lShadow_Left == 0;
    a_.nNoShadow_R = sideReq_.lShadow_Right == 0, a_.nNoShadow_B = sideReq_.lShadow_Bottom == 0;

    sw_.doCrop = o.flag(CDCOptions::DoCrop);
    sw_.doDeskew = o.flag(CDCOptions::DoDeskew);
    // Cropping within the image needs cropping on and deskewing off. Bit 0 of nDocumentType then
    // switches it off again, with a warning in the log.
    a_.nDoCropWithinImage = (!sw_.doDeskew && o.has(CDCOptions::DoCrop) && o.has(CDCOptions::CropWithinImage)) ? 1 : 0;
    if (a_.nDoCropWithinImage && (req_.nDocumentType & 1)) {
        a_.nDoCropWithinImage = 0;
        CDC_LOG(kCdcLogError,
                "[%s:%d] %s Warning!! Disable DoCropWithinImage mode because of Taiwan ID card recognition.\n");
    }
    sw_.doKeepShadow = o.flag(CDCOptions::DoKeepShadow);
    sw_.doSwitchBackground = o.flag(CDCOptions::DoSwitchBackground);
    sw_.isPageMode = o.flag(CDCOptions::IsPageMode);
    sw_.doUseBackgroundLum = o.flag(CDCOptions::DoUseBackgroundLum);
    sw_.doUseBackgroundChr = o.flag(CDCOptions::DoUseBackgroundChr);
    sw_.doFillBadPixels = o.flag(CDCOptions::DoFillBadPixels);
    sw_.doDetectCornerTop = o.DoDetectCornerTop();
    sw_.doDetectCornerBottom = o.DoDetectCornerBottom();
    sw_.doDetectScanArea = 1;
    sw_.disableDetectBadPixels = 0;
    a_.DoErodeDarkBorder = o.darkBorderMode();

    // An unset or negative gap falls back to 0.04 inch, the same as a request of 12 at a unit of
    // 300.
    a_.SzEOPGap = req_.lEOPGap < 1 ? 0.04 : double(req_.lEOPGap) / unit;
    // Extra crop and shadow lengths are converted without limits, so negative values pass through.
    sw_.extraCropT = double(req_.lExtraCrop_Top) / unit, sw_.extraCropB = double(req_.lExtraCrop_Bottom) / unit;
    sw_.extraCropL = double(req_.lExtraCrop_Left) / unit, sw_.extraCropR = double(req_.lExtraCrop_Right) / unit;
    sw_.shadowT = double(sideReq_.lShadow_Top) / unit, sw_.shadowB = double(sideReq_.lShadow_Bottom) / unit;
    sw_.shadowL = double(sideReq_.lShadow_Left) / unit, sw_.shadowR = double(sideReq_.lShadow_Right) / unit;
    // Keeps each fill between 0.02 and 0.5 inch: at a unit of 300, a request of 0 becomes 0.02, 30
    // becomes 0.1 and 300 becomes 0.5.
    auto edgeFill = [&](int64_t v) { return std::clamp(double(v) / unit, 0.02, 0.5); };
    a_.EdgeFillT = edgeFill(req_.lEdgeFill_Top), a_.EdgeFillB = edgeFill(req_.lEdgeFill_Bottom);
    a_.EdgeFillL = edgeFill(req_.lEdgeFill_Left), a_.EdgeFillR = edgeFill(req_.lEdgeFill_Right);
    return kCdcOk;
}

// Model settings, scan info, preprocessing and the detection core of the strip.
int DetectionStep::strip()
{
    CDCBackground& bg = set_.bg;
    CDCIn& in = set_.in;
    CDCInfo& info = set_.info;
    CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcCheckModel\n");
    CDCModelCall call;
    call.doInternalSettings = int32_t(req_.nDoInternalSettings);
    call.vendorId = req_.wVID, call.productId = req_.wPID, call.series = series_;
    call.isFirstDoc = int32_t(req_.nIsFirstDoc), call.side = side_;
    call.depth = 8, call.channels = s_.channels;
    call.xResolution = s_.xResolution, call.yResolution = s_.yResolution;
    call.doRoughCrop = int32_t(req_.DoRoughCrop), call.doRoughCropForCS = int32_t(req_.DoRoughCropForCS);
    // Comes before sw_ is copied into a_ below, so that any switch this call changes also reaches
    // cdcSetScanInfo. The background values read next are taken from bg after the call for the
    // same reason.
    cdcCheckModel(call, bg, sw_);
    const int32_t bgValid = cdcHalf(side_, bg.IsBgValidA, bg.IsBgValidB);
    cdcSetIDCardInfo(bgValid, cdcHalf(side_, bg.backgroundValA, bg.backgroundValB));
    cdcSetLFSBgSteps(cdcHalf(side_, bg.backgroundWBCbStepA, bg.backgroundWBCbStepB),
                     cdcHalf(side_, bg.backgroundWBCrStepA, bg.backgroundWBCrStepB));

    const CDCOptions& o = options_;
    a_.side = side_;
    a_.AdaptiveMode = int32_t(req_.nAdaptiveMode);
    a_.DoCrop = sw_.doCrop, a_.DoDeskew = sw_.doDeskew, a_.DoSwitchBackground = sw_.doSwitchBackground;
    a_.ExtraCropT = sw_.extraCropT, a_.ExtraCropB = sw_.extraCropB;
    a_.ExtraCropL = sw_.extraCropL, a_.ExtraCropR = sw_.extraCropR;
    a_.ShadowT = sw_.shadowT, a_.ShadowB = sw_.shadowB, a_.ShadowL = sw_.shadowL, a_.ShadowR = sw_.shadowR;
    a_.DoKeepShadow = sw_.doKeepShadow, a_.IsPageMode = sw_.isPageMode;
    a_.DoUseBackgroundLum = sw_.doUseBackgroundLum, a_.DoUseBackgroundChr = sw_.doUseBackgroundChr;
    a_.doGetBackgroundRegionEdge = o.flag(CDCOptions::doGetBackgroundRegionEdge);
    a_.doDetectDocCutCorners = o.flag(CDCOptions::doDetectDocCutCorners);
    a_.IsNoOutput = o.flag(CDCOptions::IsNoOutput);
    a_.DoCropReferFront = o.flag(CDCOptions::DoCropReferFront);
    a_.DoDeskewReferFront = o.flag(CDCOptions::DoDeskewReferFront);
    a_.DisableDetectBadPixels = sw_.disableDetectBadPixels, a_.DoFillBadPixels = sw_.doFillBadPixels;
    a_.DoFillCalibrationLine = o.flag(CDCOptions::DoFillCalibrationLine);
    a_.Width = s_.width, a_.WidthStep = s_.bytesPerLine;
    a_.XResolution = s_.xResolution, a_.YResolution = s_.yResolution;
    a_.DetectDocType = int32_t(req_.nDocumentType);
    a_.DetectDocLong = req_.DetectDocLong, a_.DetectDocShort = req_.DetectDocShort;
    a_.DetectDocBorderL = req_.DetectDocBorderL, a_.DetectDocBorderS = req_.DetectDocBorderS;
    CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcSetScanInfo\n");
    int rc = cdcSetScanInfo(a_, bg, in, info);
    // Starts as the full strip height; the scan area search below may shorten it.
    in.nScannedHeight = s_.height;
    if (rc != kCdcOk) return rc;

    int32_t scanned = s_.height;
    // Only a whole page can have padding after its end to cut away; without page mode the strip's
    // full height is used.
    if (sw_.doDetectScanArea && sw_.isPageMode) {
        CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcDetectScanArea\n");
        int32_t found = scanned;
        // A uniform tail the sheet runs into is its own content (a band flat to the page's
        // end), not padding: it stays.
        const int32_t backing = cdcHalf(side_, bg.IsBgValidA, bg.IsBgValidB) ? cdcHalf(side_, bg.backgroundValA, bg.backgroundValB) : -1;
        // The tolerance has a floor of 12: a luminance difference of 8 gives 12, while 18 stays
        // 18.
        const int32_t near = std::max(12, cdcHalf(side_, bg.BackgroundLumDiffA, bg.BackgroundLumDiffB));
        // A shorter height is accepted only if the rows cut off are not part of the sheet. When
        // found equals the strip height nothing is cut, and the tail test is not run. If either
        // check refuses, scanned keeps the full height.
        if (cdcDetectScanArea(s_.src, 8, s_.channels, s_.channelSeq, s_.width, s_.height, s_.bytesPerLine, &found) ==
                kCdcOk &&
            !(found < s_.height &&
              cdcTailOfSheet(s_.src, s_.channels, s_.channelSeq, s_.width, s_.bytesPerLine, found, backing, near))) {
            scanned = in.nScannedHeight = found;
            CDC_LOG(kCdcLogCall, "[%s:%d] %s pCDCIn->nScannedHeight=%d\n", scanned);
        } else {
            CDC_LOG(kCdcLogCall, "[%s:%d] %s Detect the height of scan area failed. Use the original height.\n");
        }
    }
    CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcSetTopExImageNext\n");
    // From here to the core, scanned replaces the strip height, so that rows judged to be padding
    // take no part in detection.
    cdcSetTopExImageNext(&in, s_.src, s_.width, scanned, s_.bytesPerLine);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcPreprocessing\n");
    const int k = int(side_);
    rc = cdcPreprocessing(report_, &bg, &in, &info, cdcModule().badPixelAdaptive[k],
                          cdcModule().badPixelSetRegionThreshold[k], sw_.detectSideRange, s_.src, 8, s_.channels,
                          s_.channelSeq, s_.width, scanned, s_.bytesPerLine);
    // The edge map sees a sheet's sides only near the image's sides: a plain sheet running
    // past the top and bottom shows it no edge. Where the image's rim shows the backing
    // beyond a sheet edge all the same, the core traces the sheet against it.
    if (rc == kCdcNoEdge && !backingShown()) return rc;
    // A kCdcNoEdge that gets this far has visible backing and goes on to the core, whose own
    // result then replaces it.
    if (rc != kCdcOk && rc != kCdcNoEdge) return rc;

    CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcCropDeskew\n");
    CropDeskewSide side;
    side.isBgValid = cdcHalf(side_, bg.IsBgValidA, bg.IsBgValidB);
    side.backgroundVal = cdcHalf(side_, bg.backgroundValA, bg.backgroundValB);
    side.carrierSheet = carrier_ ? 1 : 0;
    side.doDetectCornerTop = sw_.doDetectCornerTop, side.doDetectCornerBottom = sw_.doDetectCornerBottom;
    side.isBgStrip = in.nIsBgStrip, side.gap = in.SzEOPGap;
    side.isRearSide = in.IsRearSide, side.isPageMode = in.IsPageMode;
    side.doDetectHorizontal = cdcHalf(side_, bg.DoDetectHorizontalA, bg.DoDetectHorizontalB);
    side.doDetectSide = cdcHalf(side_, bg.DoDetectSideA, bg.DoDetectSideB);
    // Uniformity is passed on only together with side detection; otherwise the core is told 0
    // whatever bg holds.
    side.isBgUniform = side.doDetectSide ? cdcHalf(side_, bg.IsBgUniformA, bg.IsBgUniformB) : 0;
    side.isLinePair = cdcHalf(side_, bg.IsLinePairA, bg.IsLinePairB);
    // The order is top, left, right, bottom.
    side.noShadow[0] = a_.nNoShadow_T, side.noShadow[1] = a_.nNoShadow_L;
    side.noShadow[2] = a_.nNoShadow_R, side.noShadow[3] = a_.nNoShadow_B;
    // The source view is filled only for a recognised pixel layout; a failure here does not end
    // the step, and the core still runs with the info record. The view's height is scanned,
    // matching the height passed to the core.
    if (cdcPixelLayoutOf(8, s_.channels, s_.channelSeq, side.source.layout) == kCdcOk) {
        side.source.pixels = s_.src;
        side.source.width = s_.width, side.source.height = scanned, side.source.bytesPerLine = s_.bytesPerLine;
    }
    int32_t lines = 0;
    rc = cdcCropDeskew(side, &info, &lines, s_.width, scanned);
    // Further lines are requested only after a successful strip outside page mode, since a whole
    // page has nothing more to deliver.
    o_.requestLines = (rc == kCdcOk && !in.IsPageMode) ? lines : 0;
    return rc;
}

// The output size, the sizes shared by the two sides of a sheet, and the origin.
int DetectionStep::outputSize()
{
    CDCInfo& info = set_.info;
    ::CroppingInfo kept = info.CroppingInfo;
    if (!carrier_) {
        // Document type bits raise the margin to a minimum: type 1 gives at least 0.04, type 3 at
        // least 0.08, and type 2 alone changes nothing. The last test is written as a negation so
        // that NaN becomes 0 as well.
        double& margin = cdcHalf(side_, info.dExtraMarginA, info.dExtraMarginB);
        if (req_.nDocumentType & 1) margin = std::max(margin, 0.04);
        if ((req_.nDocumentType & 3) == 3) margin = std::max(margin, 0.08);
        if (!(margin > 0)) margin = 0;
    } else {
        // The carrier-sheet layer keeps its border points in sample pixels.
        CroppingInfo& c = info.CroppingInfo;
        // Sample rows include the extension added at the top, so it is subtracted before scaling:
        // y = 110 with 10 extra rows and a scale of 4 gives 400. Columns have no such offset and
        // are only scaled.
        const double fx = info.fScaleX, fy = info.fScaleY, top = info.nSmpTopExRows;
        for (int32_t* x : {&c.nBorderPos_T_X, &c.nBorderPos_L_X, &c.nBorderPos_R_X, &c.nBorderPos_B_X})
            *x = Rnd(*x * fx);
        for (int32_t* y : {&c.nBorderPos_T_Y, &c.nBorderPos_L_Y, &c.nBorderPos_R_Y, &c.nBorderPos_B_Y})
            *y = Rnd((*y - top) * fy);
    }
    CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcGetOutputImageSize\n");
    const int rc = cdcGetOutputImageSize(int32_t(side_), &set_.in, &info, &set_.doc, &set_.out, orientation_,
                                         s_.width, s_.height, &o_.outWidth, &o_.outHeight);
    // Zero sizes tell KZCropDeskewCont to fall back to the source size and raise the error flag.
    if (rc < 1) {
        o_.outWidth = o_.outHeight = 0;
        deleteStripRecords();
        o_.requestLines = 0;
        return rc;
    }
    referFront();
    // Reads the crop position in set_.out, so it has to follow cdcGetOutputImageSize.
    origin();
    if (carrier_) info.CroppingInfo = kept;
    return rc;
}

void DetectionStep::referFront()
{
    CDCOut& out = set_.out;
    if (!options_.has(CDCOptions::DoCropReferFront)) return;
    // May replace the computed size, using the saved one and the side recorded in
    // nReferFrontState.
    cdcReferFrontSize(side_, set_.info.nReferFrontState, out, {out.IsSavedUpright, out.SavedOutWidth, out.SavedOutHeight},
                      &o_.outWidth, &o_.outHeight);
}

// The output's first pixel in strip coordinates.
void DetectionStep::origin()
{
    const CDCOut& out = set_.out;
    // Turns the crop's start back by the last detected angle, converting degrees to radians. With
    // t = 2 and a start of (100, 200), s is about -0.0349 and c about 0.9994, which gives 106.92
    // and 196.39; adding 0.5 and truncating yields (107, 196).
    const double t = cdcHalf(side_, set_.info.dAngleLastA, set_.info.dAngleLastB);
    const double s = std::sin(-0.01745329 * t), c = std::cos(-0.01745329 * t);
    o_.originX = int32_t(out.CropPosX_Beg * c - out.CropPosY_Beg * s + 0.5);
    o_.originY = int32_t(out.CropPosX_Beg * s + out.CropPosY_Beg * c + 0.5);
}

}  // namespace

int32_t KZCropDeskewCont(const CDCRequest* request, const CDCSideRequest* sideRequest, const uint8_t* pSrc,
                         int64_t depth, int64_t channels, int64_t channelSeq, int64_t width, int64_t height,
                         int64_t bytesPerLine, int64_t xResolution, int64_t yResolution, CDCBadPixels* report,
                         float* angleOut, int64_t* requestLinesOut, int64_t* originXOut, int64_t* originYOut,
                         int64_t* widthOut, int64_t* heightOut)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    // words[0] marks a report as started. A report that already holds 1 there is not cleared, so
    // its contents carry over from strip to strip.
    if (report && report->words[0] != 1) {
        std::memset(report->words, 0, sizeof(report->words));
        report->words[0] = 1;
    }
    if (angleOut) *angleOut = 0;
    CDCRecordSet& set = cdcSelectedRecordSet();
    // Happens before any argument check, so a rejected call also discards the previous call's
    // records.
    cdcDeleteInputInfo(set.in);
    cdcDeleteCDCInfo(set.info);
    cdcDeleteDocInfo(set.doc);
    cdcDeleteOutputInfo(set.out);

    DetectionOutcome o;
    // Checked before the casts below, because narrowing would turn a width of 5000000000 into the
    // plausible 705032704.
    auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
    const bool sane = fits(depth) && fits(channels) && fits(channelSeq) && fits(width) && fits(height) &&
                      fits(bytesPerLine) && fits(xResolution) && fits(yResolution);
    if (!request || !sideRequest || !widthOut || !heightOut || !sane) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        o.rc = kCdcWrongParameters;
    } else {
        const CdcDetectionStrip strip{pSrc,         int32_t(depth),       int32_t(channels),
                                      int32_t(channelSeq), int32_t(width), int32_t(height),
                                      int32_t(bytesPerLine), int32_t(xResolution), int32_t(yResolution)};
        o = DetectionStep(*request, *sideRequest, strip, report).run();
    }

    // Worked out again here because sideRequest may be null, in which case the front side is
    // assumed.
    const CdcSide side = sideRequest && sideRequest->nIsRearSide == 1 ? CdcSide::Rear : CdcSide::Front;
    CDCInfo& info = set.info;
    const CDCOptions options = request ? request->optionWord() : CDCOptions{};
    // Stored only after run(), so referFront() works with the state from before this call and not
    // with the current side.
    if (options.has(CDCOptions::DoDeskewReferFront) || options.has(CDCOptions::DoCropReferFront))
        info.nReferFrontState = int32_t(side);
    // Without a usable size the source size is reported and the origin and line request are
    // cleared. An earlier error code is kept; only an apparent success is changed to -102. The
    // flag is raised for checked calls alone, so bad arguments do not make the next strip restart
    // the page.
    if (o.outWidth < 1 || o.outHeight < 1) {
        if (o.checked) cdcHalf(side, info.nErrorA, info.nErrorB) = 1;
        o.outWidth = int32_t(width), o.outHeight = int32_t(height);
        if (o.rc == kCdcOk) {
            o.rc = -102;
            CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! No output image.\n");
        }
        o.requestLines = o.originX = o.originY = 0;
    }
    // Taken from the side's last angle even after a failure, so a nonzero angle does not prove
    // that the call succeeded.
    if (angleOut) *angleOut = float(cdcHalf(side, info.dAngleLastA, info.dAngleLastB));
    if (requestLinesOut) *requestLinesOut = o.requestLines;
    if (originXOut) *originXOut = o.originX;
    if (originYOut) *originYOut = o.originY;
    if (widthOut) *widthOut = o.outWidth;
    if (heightOut) *heightOut = o.outHeight;
    CDC_LOG(kCdcLogInner, "[%s:%d] %s MSGOut: %d\n", o.rc);
    return o.rc;
}
