// KZCarrierSheet: one side through the engine's detection, the pattern recognition, the
// crop inside the sheet, the final box and the output size; in merge mode the side's
// image goes into its slot and the merged layout follows.
#include "imagelib/cropdeskew/carrier_algorithm.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imagelib/cropdeskew/carrier_crop.h"
#include "imagelib/cropdeskew/carrier_geometry.h"
#include "imagelib/cropdeskew/carrier_merge_layout.h"
#include "imagelib/cropdeskew/carrier_output_size.h"
#include "imagelib/cropdeskew/carrier_pattern_band.h"
#include "imagelib/cropdeskew/carrier_pattern_bars.h"
#include "imagelib/cropdeskew/carrier_sheet_state.h"
#include "imagelib/cropdeskew/carrier_side_candidates.h"
#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/detection_step.h"
#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/cropdeskew/model_settings.h"
#include "imagelib/cropdeskew/output_geometry.h"
#include "imagelib/cropdeskew/output_step.h"
#include "imagelib/cropdeskew/scan_info.h"

namespace {

// Takes one side from its arguments to an output size and, in a merge, to an image in its slot.
// steps() fixes the order: detection works on the carrier-sheet record set, recognition and the
// crop refine the result, and the output size comes last; a side without a usable box goes on
// whole through passThrough. What the front learns stays in cdcsSettings and the slots, so in
// duplex the front's call has to come before the rear's. Results gather in o_, and KZCarrierSheet
// hands them to the caller.
constexpr uint32_t kLogLayer = 0x80000003;
using O = CDCOptions;

// The bits the engine's detection takes over from the layer's request as they are.
constexpr uint32_t kEngineBits = 0x1FFu | O::DoFillBadPixels | O::DoCropReferFront | O::doDetectDocCutCorners |
                                 O::DoFillCalibrationLine;

struct SideOutput {
    int32_t rc = 0;
    int64_t width = 0, height = 0, originX = 0, originY = 0, ready = 0, requestLines = 0;
};

// Lives for one call and borrows its pointers. The constructor only stores them, so the requests
// may not be read until run() has passed checks(); badPixels_ and angleOut_ can still be null
// after that.
class CarrierSideCall {
public:
    CarrierSideCall(const CDCSRequest* cs, const CDCRequest* request, const CDCSideRequest* side, const uint8_t* src,
                    int64_t width, int64_t height, int64_t bytesPerLine, int64_t bits, int64_t channels,
                    int64_t channelSeq, int64_t xRes, int64_t yRes, CDCBadPixels* badPixels, float* angleOut)
        : cs_(cs), req_(request), sideReq_(side), src_(src), width_(width), height_(height), bpl_(bytesPerLine),
          bits_(bits), channels_(channels), seq_(channelSeq), xRes_(xRes), yRes_(yRes), badPixels_(badPixels),
          angleOut_(angleOut)
    {
    }

    SideOutput run();

private:
    void steps();
    int32_t checks() const;
    int32_t startSheet();
    void takeSettings();
    int32_t detect();
    int32_t recognise();
    void afterRecognition();
    int32_t cropInsideSheet();
    void finalBox();
    int32_t outputSize();
    int32_t sideOutput();
    int32_t readIntoSlot(CDCSImage& slot);
    int32_t passThrough();
    int32_t mergedLayout();
    void sizeCheck();
    // Leaves requestLines as it is, so a count that detection or finalBox has set still reaches
    // the caller with the error code.
    void fail(int32_t rc) { o_.rc = rc, o_.width = o_.height = o_.originX = o_.originY = o_.ready = 0; }

    double& docMargin() { return cdcHalf(sideOf(), info().dExtraMarginA, info().dExtraMarginB); }
    CdcSide sideOf() const { return cdcSideOf(isRear_); }
    CDCInfo& info() const { return cdcRecordSet(1).info; }
    bool merge() const { return s().nIsMergeMode != 0; }
    static CDCSSettings& s() { return cdcsSettings(); }
    CSRecognition& stored() const { return s().CSRecognition; }

    const CDCSRequest* cs_;
    const CDCRequest* req_;
    const CDCSideRequest* sideReq_;
    const uint8_t* src_;
    int64_t width_, height_, bpl_, bits_, channels_, seq_, xRes_, yRes_;
    CDCBadPixels* badPixels_;
    float* angleOut_;

    O opt_{};
    bool isRear_ = false, isDuplex_ = false, terminated_ = false;
    int32_t cropWithinImage_ = 0, erodeMode_ = 0, sideGiven_ = 0, sideInvert_ = 0, vertical_ = 0;
    double mergeMargin_ = 0;
    uint32_t csType_ = 0;
    int32_t roughCropForCS_ = 0, doBlackBGPassCrop_ = 0;
    CSRecognition work_;
    // Taken from the record after detection and written back by outputSize, so the steps between
    // cannot change what the record ends up with. The two positions are moved down by
    // cropInsideSheet on the way.
    double keptAngle_ = 0;
    int32_t keptBottomLeft_ = 0, keptBottom_ = 0;
    int32_t mx_ = 0, my_ = 0;
    SideOutput o_;
};

int32_t CarrierSideCall::checks() const
{
    if (!req_ || !cs_ || !sideReq_) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters - Bad CDCInfo or bad output.\n");
        return kCdcWrongParameters;
    }
    // The upper limits matter because later steps narrow these values to int32_t.
    if (width_ <= 0 || !src_ || bpl_ <= 0 || height_ <= 0 || width_ > INT32_MAX || height_ > INT32_MAX ||
        bpl_ > INT32_MAX) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters - Bad srcImage.\n");
        return kCdcWrongParameters;
    }
    // The cast sends a negative sequence past 5 too, so only 0 to 5 pass.
    if (bits_ != 8 || (channels_ != 1 && channels_ != 3 && channels_ != 4) || uint64_t(seq_) > 5 || yRes_ < 50 ||
        xRes_ < 50 || xRes_ > INT32_MAX || yRes_ > INT32_MAX) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        return kCdcNotSupported;
    }
    const O opt = req_->optionWord();
    // A merge needs both sides and an image to put together. When both demands are missed, the
    // missing output decides the code.
    if (opt.has(O::CarrierSheetOption10) && (opt.has(O::IsNoOutput) || cs_->nIsDuplex == 0)) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters - Wrong settings.\n");
        return opt.has(O::IsNoOutput) ? kCdcNotSupported : kCdcWrongParameters;
    }
    if (req_->lResolutionUnit < 1) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        return kCdcWrongParameters;
    }
    return kCdcOk;
}

// Clears what the last sheet left, for a simplex side or the front of a duplex sheet. A duplex
// rear returns at once, since it needs the front's findings and the image waiting in its slot.
int32_t CarrierSideCall::startSheet()
{
    if (cs_->nIsDuplex != 0 && !(!isRear_ && isDuplex_)) return kCdcOk;
    if (req_->nIsFirstDoc) {
        CDC_LOG(kLogLayer, "[%s:%d] %s Reset CDCS function.\n");
        const int rc = cdcsReset();
        // cdcsReset leaves 0 selected, so 1 is selected again before the result is looked at.
        cdcSetCSCurrentSide(1);
        if (rc < 1) return rc;
    }
    // The pattern height outlives the sheet, and recognise() starts the next one from it. After
    // the reset above it is 0.
    const double height = stored().CSPtnHeight;
    stored() = CSRecognition{};
    stored().CSPtnHeight = height;
    cdcsResetCSImage(&cdcsImageSlot(0));
    cdcsResetCSImage(&cdcsImageSlot(1));
    cdcsImageOut() = CDCSImageOut{};
    return kCdcOk;
}

void CarrierSideCall::takeSettings()
{
    CDCSSettings& st = s();
    st.nIsMergeMode = opt_.flag(O::CarrierSheetOption10);
    st.nIsNotTopAlignedDoc = opt_.has(O::CarrierSheet) && opt_.has(O::CarrierSheetOption25) ? 1 : 0;
    st.nBitsPerChannel = 8;
    st.nXResolution = int32_t(xRes_), st.nYResolution = int32_t(yRes_);
    st.nChannels = int32_t(channels_), st.nChannelSeq = int32_t(seq_);

    cropWithinImage_ = opt_.has(O::DoCrop) && opt_.has(O::CropWithinImage) && !opt_.has(O::DoDeskew) ? 1 : 0;
    if (cropWithinImage_ && (req_->nDocumentType & 1)) {
        CDC_LOG(kCdcLogError,
                "[%s:%d] %s Warning!! Disable DoCropWithinImage mode because of Taiwan ID card recognition.\n");
        cropWithinImage_ = 0;
    }
    erodeMode_ = opt_.darkBorderMode();
    if (merge()) {
        sideGiven_ = opt_.flag(O::CarrierSheetOption18);
        sideInvert_ = sideGiven_ && opt_.has(O::CarrierSheetOption19) ? 1 : 0;
        vertical_ = opt_.flag(O::CarrierSheetOption11);
    }
    // The margin lets the shorter side of a merge show its page instead of fill. Only a
    // box cut out of the page holds it: without a crop, or with a crop within the image,
    // the side's image never had it, and taking it off would cut into the page.
    mergeMargin_ = merge() && !opt_.has(O::DoSwitchBackground) && opt_.has(O::DoCrop) && !cropWithinImage_ ? 2.0 : 0.0;

    // In a merge the rear does not read this angle from its request. It keeps what the front's
    // call left, a half turn from afterRecognition included, unless the branch below sets it to 0.
    if (!merge() || (!isRear_ && isDuplex_)) {
        st.nOrientationAngle = cdcOutAngleFromOrientation(req_->lOrientationAngle);
        st.nFrontRotateAngle = cdcOutAngleFromOrientation(cs_->nFrontRotateAngle);
    } else if (opt_.has(O::CarrierSheetOption17) && stored().IsCarrierSheet) {
        st.nOrientationAngle = 0;
    }
    st.nRearRotateAngle = cdcOutAngleFromOrientation(cs_->nRearRotateAngle);
    st.nFrontVerticalNoFlip = cs_->nFrontVerticalNoFlip != 0 ? 1 : 0;
    st.nDoSetPaddedColor = int32_t(req_->nDoSetPaddedColor);
    if (st.nDoSetPaddedColor == 1)
        st.byFillR = int32_t(req_->byFillR), st.byFillG = int32_t(req_->byFillG), st.byFillB = int32_t(req_->byFillB);

    // The edge widths arrive as whole numbers of 1/unit, and the double keeps the fraction in the
    // division. With a unit of 1000, 50 becomes 0.05.
    const double unit = double(req_->lResolutionUnit);
    st.EdgeFillT = req_->lEdgeFill_Top / unit, st.EdgeFillL = req_->lEdgeFill_Left / unit;
    st.EdgeFillR = req_->lEdgeFill_Right / unit, st.EdgeFillB = req_->lEdgeFill_Bottom / unit;
    st.nDoEdgeClean = (erodeMode_ == 1 || erodeMode_ == 2) && opt_.has(O::DoCrop) && opt_.has(O::DoDeskew) ? erodeMode_ : 0;

    csType_ = cs_->CarrierSheetType >= 32 || cs_->CarrierSheetType < 0 ? 0u : uint32_t(cs_->CarrierSheetType);
    int32_t series = 0;
    CDC_LOG(kCdcLogInner, "[%s:%d] %s cdcCheckSeries\n");
    cdcCheckSeries(req_->wVID, req_->wPID, &series);
    double gapMin = 0, gapMax = 0;
    CDC_LOG(kCdcLogInner, "[%s:%d] %s cdcCheckModelCS\n");
    cdcCheckModelCS(int32_t(req_->nDoInternalSettings), req_->wVID, req_->wPID, series, &csType_, &gapMin, &gapMax,
                    &doBlackBGPassCrop_);
    // Derived only now because cdcCheckModelCS was given the address of the type. Bits 0 and 2
    // together turn the rough crop on, and so does bit 3 by itself: types 5 and 8 give 1, type 4
    // gives 0.
    roughCropForCS_ = (csType_ & 5u) == 5u ? 1 : int32_t((csType_ >> 3) & 1u);
}

// Runs the engine on a request of its own, built from the caller's. Option bits outside
// kEngineBits are dropped, apart from the two added back by the conditions below. A failure is not
// final here: it marks the side as pass-through.
int32_t CarrierSideCall::detect()
{
    CDCRequest engine;
    engine.wVID = req_->wVID, engine.wPID = req_->wPID;
    engine.nDoInternalSettings = 1;
    engine.nAdaptiveMode = req_->nAdaptiveMode, engine.nIsFirstDoc = req_->nIsFirstDoc;
    engine.nReserved = req_->nReserved;
    uint32_t bits = opt_.bits & kEngineBits;
    if (opt_.has(O::DoUseBackgroundLum) && opt_.has(O::doGetBackgroundRegionEdge) && s().nIsNotTopAlignedDoc == 1)
        bits |= O::doGetBackgroundRegionEdge;
    if (erodeMode_ == 1) bits |= O::DoErodeDarkBorder;
    engine.options = bits;
    engine.lResolutionUnit = req_->lResolutionUnit;
    // Rounded to the nearest whole unit: at 300 the product is 9.99 and the gap 10.
    engine.lEOPGap = int64_t(0.0333 * req_->lResolutionUnit + 0.5);
    engine.nDoSetPaddedColor = req_->nDoSetPaddedColor;
    engine.byFillR = req_->byFillR, engine.byFillG = req_->byFillG, engine.byFillB = req_->byFillB;
    engine.lExtraCrop_Top = req_->lExtraCrop_Top, engine.lExtraCrop_Left = req_->lExtraCrop_Left;
    engine.lExtraCrop_Right = req_->lExtraCrop_Right, engine.lExtraCrop_Bottom = req_->lExtraCrop_Bottom;
    engine.DoRoughCropForCS = roughCropForCS_;
    engine.lEdgeFill_Top = req_->lEdgeFill_Top, engine.lEdgeFill_Left = req_->lEdgeFill_Left;
    engine.lEdgeFill_Right = req_->lEdgeFill_Right, engine.lEdgeFill_Bottom = req_->lEdgeFill_Bottom;
    engine.nDocumentType = req_->nDocumentType;
    engine.DetectDocLong = req_->DetectDocLong, engine.DetectDocShort = req_->DetectDocShort;
    engine.DetectDocBorderL = req_->DetectDocBorderL, engine.DetectDocBorderS = req_->DetectDocBorderS;

    int64_t w = 0, h = 0, lines = 0, x = 0, y = 0;
    CDC_LOG(kLogLayer, "[%s:%d] %s KZCropDeskewCont\n");
    const int32_t rc = KZCropDeskewCont(&engine, sideReq_, src_, 8, channels_, seq_, width_, height_, bpl_, xRes_,
                                        yRes_, badPixels_, nullptr, &lines, &x, &y, &w, &h);
    o_.requestLines = lines;
    keptAngle_ = cdcHalf(sideOf(), info().dAngleLastA, info().dAngleLastB);
    keptBottomLeft_ = cdcHalf(sideOf(), info().nLastImageBottomLeftPosA, info().nLastImageBottomLeftPosB);
    keptBottom_ = cdcHalf(sideOf(), info().nLastImageBottomPosA, info().nLastImageBottomPosB);
    if (angleOut_) *angleOut_ = float(keptAngle_);
    CDC_LOG(kCdcLogInner, "[%s:%d] %s cdcsGetCSParameters\n");
    // Must come before the test below, which reads the flag and value it fills in.
    cdcsGetCSParameters(isRear_, &s());
    const int i = isRear_ ? 1 : 0;
    if (s().DoGetBackground[i] && s().backgroundVal[i] > 33) roughCropForCS_ = 0;
    if (rc != kCdcOk || w <= 0 || h <= 0) {
        s().nIsPassThrough = 1;
        docMargin() = 0;
    }
    return rc;
}

// Tries the recognisers in turn, each only while the earlier ones leave the question open, and
// lets them write straight into work_ through found. On a rear, work_ starts with the front's
// findings, so a front type above 2 other than 17 is taken over without a new search.
int32_t CarrierSideCall::recognise()
{
    work_ = stored();
    int32_t* found[] = {&work_.IsCarrierSheet, &work_.IsCSInvert, &work_.CSLeftX, &work_.CSLeftY,
                        &work_.CSRightX, &work_.CSRightY};
    auto run = [&](const char* line, auto recogniser) {
        MDBG(kCdcLogInner, "", "", line, VELTRO_HERE);
        return recogniser();
    };
    const int type = int(csType_);
    int32_t rc = kCdcOk;
    if (stored().IsCarrierSheet == 0 || stored().IsCarrierSheet == 17) {
        rc = run("[%s:%d] %s cdcsCSRecognition_T5\n", [&] {
            return cdcsCSRecognition_T5(0, isRear_, isDuplex_, type, found[0], found[1], found[2], found[3], found[4],
                                        found[5], &work_.CSPtnHeight);
        });
        if (rc >= 1 && work_.IsCarrierSheet == 0 && roughCropForCS_ == 0)
            rc = run("[%s:%d] %s cdcsCSRecognition_T3T4\n", [&] {
                return cdcsCSRecognition_T3T4(isRear_, isDuplex_, type, found[0], found[1], found[2], found[3],
                                              found[4], found[5], &work_.CSPtnHeight);
            });
    }
    if (rc >= 1 && work_.IsCarrierSheet >= 0 && work_.IsCarrierSheet <= 2)
        rc = run("[%s:%d] %s cdcsCSRecognition_T1T2\n", [&] {
            // Types above 2 are folded onto 1 and 2 by their lowest bit: 3 and 5 become 1, 4 and 8
            // become 2.
            return cdcsCSRecognition_T1T2(0, isRear_, isDuplex_, type <= 2 ? type : 2 - (type & 1), found[0],
                                          found[1], found[2], found[3], found[4], found[5], &work_.CSPtnHeight);
        });
    if (rc < 1) return rc;
    // The duplex rear leaves the front's findings in place and adds only the shift between the two
    // sides, when both show a sheet.
    if (isRear_ && isDuplex_) {
        if (work_.IsCarrierSheet && stored().IsCarrierSheet) {
            const int32_t w = info().SampleWidth;
            // The rear sees the sheet mirrored, so the front's positions are turned over with w -
            // x before the comparison; the sum covers two positions and is halved. With w 1000,
            // front positions 100 and 880 become 900 and 120. Rear positions 125 and 905 then give
            // 1030 + 1 - 1020 = 11, halved to a shift of 5.
            work_.CSShiftX =
                (work_.CSLeftX + work_.CSRightX + 1 - (w - stored().CSLeftX) - (w - stored().CSRightX)) >> 1;
            stored().CSShiftX = work_.CSShiftX;
        }
    } else {
        const int32_t invert = merge() ? work_.IsCSInvert : stored().IsCSInvert;
        const double height = stored().CSPtnHeight;
        stored() = work_;
        stored().IsCSInvert = invert;
        stored().CSPtnHeight = height;
    }
    // The height changes only when a sheet was found, so a page without one leaves the value kept
    // for later sheets alone.
    if (stored().IsCarrierSheet) stored().CSPtnHeight = work_.CSPtnHeight;
    return kCdcOk;
}

// The order matters: a merge cancelled by the first step takes no part in the two below, and the
// half turn looks at the inversion only after a given side has replaced the recognised one.
void CarrierSideCall::afterRecognition()
{
    // With this option a merge depends on a sheet. takeSettings switches the merge on again for
    // the rear, where the stored record, still without a sheet, cancels it a second time.
    if (opt_.has(O::CarrierSheetOption17)) {
        if (stored().IsCarrierSheet == 0) s().nIsMergeMode = vertical_ = 0;
        else if (!isRear_) s().nOrientationAngle = 0;
    }
    if (merge() && sideGiven_) stored().IsCSInvert = sideInvert_;
    // The half turn adds 540 instead of 180 so that an angle such as -270 does not leave a
    // negative result. 0 becomes 180 and 270 becomes 90.
    if (merge() && !isRear_ && vertical_ && req_->nGetRotateAngle && stored().IsCSInvert == 0)
        s().nOrientationAngle = (s().nOrientationAngle + 540) % 360;
}

// Without a sheet this only widens the borders to the outer ones and never pulls them in. With a
// sheet, cdcsCSCropDeskew does the crop, and its remaining length goes into the kept bottom
// positions.
int32_t CarrierSideCall::cropInsideSheet()
{
    const CSRecognition& r = stored();
    if (r.IsCarrierSheet == 0) {
        CroppingInfo& c = info().CroppingInfo;
        c.nBorderPos_L_X = std::min(c.nBorderPos_L_X, csOuterBorderL(info()));
        c.nBorderPos_R_X = std::max(c.nBorderPos_R_X, csOuterBorderR(info()));
        return kCdcOk;
    }
    const int i = isRear_ ? 1 : 0;
    const int black = s().DoGetBackground[i] && s().backgroundVal[i] <= 23 ? 1 : 0;
    const int a5 = opt_.has(O::CarrierSheetOption13) && !black ? 1 : 0;
    double remain = 0;
    CDC_LOG(kCdcLogInner, "[%s:%d] %s cdcsCSCropDeskew\n");
    const int rc = cdcsCSCropDeskew(&remain, isRear_, isDuplex_, doBlackBGPassCrop_, black, a5, work_.CSPtnHeight,
                                    s().nIsMergeMode, r.IsCarrierSheet, 0, s().nIsNotTopAlignedDoc, work_.CSLeftX,
                                    work_.CSLeftY, work_.CSRightX, work_.CSRightY, work_.CSShiftX);
    if (rc < 1) return rc;
    // The bottom moves by 0.2 times the resolution and, outside page mode, by the remaining length
    // as well. At 300 with 1.5 remaining that is 60 + 450 = 510 lines.
    int32_t grow = int32_t(0.2 * yRes_ + 0.5);
    if (!opt_.has(O::IsPageMode)) grow += int32_t(remain * yRes_ + 0.5);
    keptBottomLeft_ += grow;
    keptBottom_ += grow;
    return kCdcOk;
}

void CarrierSideCall::finalBox()
{
    const int32_t cut[4] = {sideReq_->lShadow_Top == 0, sideReq_->lShadow_Left == 0, sideReq_->lShadow_Right == 0,
                            sideReq_->lShadow_Bottom == 0};
    int32_t requestHeight = 0;
    CDC_LOG(kCdcLogInner, "[%s:%d] %s cdcsSetCSParameters\n");
    // A plain sheet's margin goes on its output box whole (outputSize); a carrier sheet's
    // box takes it here, and reads the source under it.
    cdcsSetCSParameters(isRear_, stored().IsCarrierSheet, stored().IsCSInvert, s().nIsMergeMode, erodeMode_, cut,
                        stored().IsCarrierSheet ? mergeMargin_ : 0.0, int(width_), int(height_), &requestHeight);
    o_.requestLines = requestHeight;
}

// Settles the margins, ends the side in the engine and puts the kept angle and positions back. An
// empty size with a good code is no error here: it sends the side to passThrough.
int32_t CarrierSideCall::outputSize()
{
    double& m = docMargin();
    // Sets a floor under the margin, not a fixed value: at a resolution of 300 it is 24 pixels for
    // 0.08 and 12 for 0.04. m refers to the record, so the raised margin is in place before size()
    // runs.
    if (req_->nDocumentType & 1) m = std::max(m, (req_->nDocumentType & 3) == 3 ? 0.08 : 0.04);
    if (m < 0) m = 0;
    int32_t w = 0, h = 0;
    CDC_LOG(kCdcLogInner, "[%s:%d] %s cdcGetCSOutputImageSize\n");
    auto size = [&] {
        return cdcGetCSOutputImageSize(s().nIsMergeMode, int32_t(width_), int32_t(height_), cropWithinImage_,
                                       s().nOrientationAngle, &w, &h);
    };
    int32_t rc = size();
    // A merge's margin is no part of the side: a carrier sheet's box too small without it
    // (nor the document's margin) fails as the side's own crop does (the whole image),
    // and the slot then has no margin to take off.
    const int32_t mx = int32_t(xRes_ * mergeMargin_) + (m > 0 ? int32_t(xRes_ * m + 0.5) : 0);
    const int32_t my = int32_t(yRes_ * mergeMargin_) + (m > 0 ? int32_t(yRes_ * m + 0.5) : 0);
    // At 300, with a merge margin of 2.0 and a document margin of 0.04, 600 + 12 = 612 pixels come
    // off each side: a box 1500 wide is judged by the 276 that are left.
    if (rc >= 1 && merge() && mergeMargin_ > 0 && stored().IsCarrierSheet &&
        !cdcPlausibleDocumentSize(w - 2 * mx, h - 2 * my, int32_t(xRes_), int32_t(yRes_))) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!! Too small document.\n");
        CDCInfo& selected = cdcSelectedRecordSet().info;
        cdcHalf(sideOf(), selected.IsDocFailedA, selected.IsDocFailedB) = 1;
        mergeMargin_ = 0;
        rc = size();
    }
    // A plain sheet's merge margin in whole pixels around its box, as the slot takes it
    // off: grown on the box's border points along a turned sheet's sides, the box came out
    // a pixel larger or smaller than the side's own crop with the margin.
    if (rc >= 1 && merge() && mergeMargin_ > 0 && !stored().IsCarrierSheet) {
        // Truncated just as in readIntoSlot, so what is added here comes off there to the pixel.
        // At 300 a box 1000 wide becomes 2200. The record and the local w and h must grow
        // together, because readIntoSlot sizes its buffer from w and h.
        const int32_t ax = int32_t(xRes_ * mergeMargin_), ay = int32_t(yRes_ * mergeMargin_);
        CDCOut& out = cdcSelectedRecordSet().out;
        out.CropPosX_Beg -= ax, out.CropPosX_End += ax, out.CropPosY_Beg -= ay, out.CropPosY_End += ay;
        out.OutWidth += 2 * ax, out.OutHeight += 2 * ay;
        w += 2 * ax, h += 2 * ay;
    }
    // The kept values are written after this call, so nothing it does to the record can replace
    // them. terminated_ stops run() from ending the side a second time.
    cdcSetCSTerminateState(isRear_);
    terminated_ = true;
    cdcHalf(sideOf(), info().dAngleLastA, info().dAngleLastB) = keptAngle_;
    cdcHalf(sideOf(), info().nLastImageBottomLeftPosA, info().nLastImageBottomLeftPosB) = keptBottomLeft_;
    cdcHalf(sideOf(), info().nLastImageBottomPosA, info().nLastImageBottomPosB) = keptBottom_;
    o_.width = w, o_.height = h;
    if (w <= 0 || h <= 0) {
        s().nIsPassThrough = 1;
        m = 0;
    }
    return rc;
}

// The side's image with its margin into its slot; the slot then shows it without.
int32_t CarrierSideCall::readIntoSlot(CDCSImage& slot)
{
    cdcsResetCSImage(&slot);
    const uint64_t lineBytes = uint64_t(o_.width) * uint64_t(channels_);
    const uint64_t size = lineBytes * uint64_t(o_.height);
    if (lineBytes > INT32_MAX || size >> 32) {  // slot sizes are 32-bit
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        return kCdcWrongParameters;
    }
    slot.nWidth = int32_t(o_.width), slot.nHeight = int32_t(o_.height), slot.nBytesPerLine = int32_t(lineBytes);
    slot.pBuffer = static_cast<uint8_t*>(cdcAllocateRetry(nullptr, size));
    if (!slot.pBuffer) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(size));
        cdcsResetCSImage(&slot);
        return kCdcNoMemory;
    }
    slot.pData = slot.pBuffer;
    // A merged page's edges are cleaned once on the whole page.
    CDCInfo& in = info();
    const int32_t erode = in.DoErodeDarkBorder;
    const double fills[4] = {in.EdgeFillT, in.EdgeFillL, in.EdgeFillR, in.EdgeFillB};
    // Edge cleaning is switched off in the record for this one read and put back before the result
    // is checked, so a failed read restores it as well.
    if (erode == 1 || erode == 2) in.DoErodeDarkBorder = 0, in.EdgeFillT = in.EdgeFillL = in.EdgeFillR = in.EdgeFillB = 0;
    int64_t w = 0, h = 0;
    CDC_LOG(kLogLayer, "[%s:%d] %s KZReadCDCImage\n");
    const int32_t rc = KZReadCDCImage(src_, nullptr, slot.pData, 8, int32_t(channels_), int32_t(seq_), int32_t(seq_),
                                      int32_t(width_), int32_t(height_), 0, int32_t(bpl_), slot.nBytesPerLine, &w, &h,
                                      nullptr);
    in.DoErodeDarkBorder = erode;
    in.EdgeFillT = fills[0], in.EdgeFillL = fills[1], in.EdgeFillR = fills[2], in.EdgeFillB = fills[3];
    if (rc < 1) {
        cdcsResetCSImage(&slot);
        return rc;
    }
    // Keeps the slot inside the buffer that was allocated for it, whatever size the read reports.
    slot.nWidth = int32_t(std::clamp<int64_t>(w, 0, slot.nWidth));
    slot.nHeight = int32_t(std::clamp<int64_t>(h, 0, slot.nHeight));
    slot.nIsReady = 1;
    if (channels_ != 4)
        MDBG_IMG(1, slot.pData, slot.nWidth, slot.nHeight, slot.nBytesPerLine, channels_ == 1 ? 2 : 4,
                 uint32_t(xRes_), uint32_t(yRes_), isRear_ ? "KZM2S_0002_pOutputSide.tif" : "KZM2S_0001_pOutputSide.tif");
    if (mergeMargin_ > 0) {
        // A side smaller than its margin keeps what it has.
        mx_ = std::min(int32_t(xRes_ * mergeMargin_), (slot.nWidth - 1) / 2);
        // A side that is not empty keeps at least one line: at 901 lines with a margin of 600 it
        // gives up 450 at each end and 1 is left.
        my_ = std::min(int32_t(yRes_ * mergeMargin_), (slot.nHeight - 1) / 2);
        // Only the view moves inward. pBuffer and the pitch stay, so the margin can still be
        // reached around pData when mergedLayout matches the sides. With 2200 pixels of 3 channels
        // and margins of 600 the view starts 600 * 3 + 600 * 6600 = 3961800 bytes in.
        slot.pData = slot.pBuffer + int64_t(mx_) * channels_ + int64_t(my_) * slot.nBytesPerLine;
        slot.nWidth -= 2 * mx_;
        slot.nHeight -= 2 * my_;
        slot.nMarginX = mx_, slot.nMarginY = my_;
    }
    return rc;
}

// Without a merge no image is read here: the size from outputSize stands and only the origin is
// worked out. In a merge the size comes from the layout instead.
int32_t CarrierSideCall::sideOutput()
{
    if (!merge()) {
        const double t = -keptAngle_ * 0.01745329, sn = std::sin(t), cs = std::cos(t);
        const CDCOut& out = cdcRecordSet(1).out;
        // Turns the crop corner by the negative kept angle; the factor above converts degrees to
        // radians. At angle 0 a corner at 120, 80 stays there, and the 0.5 rounds positive results
        // to the nearest pixel.
        o_.originX = int64_t(out.CropPosX_Beg * cs - out.CropPosY_Beg * sn + 0.5);
        o_.originY = int64_t(out.CropPosX_Beg * sn + out.CropPosY_Beg * cs + 0.5);
        sizeCheck();
        return o_.rc;
    }
    const int32_t rc = readIntoSlot(cdcsImageSlot(isRear_));
    if (rc < 1) {
        fail(rc);
        return rc;
    }
    return mergedLayout();
}

// The side goes on unchanged: its whole source is the output, or the slot's image.
int32_t CarrierSideCall::passThrough()
{
    docMargin() = 0;
    o_.requestLines = 0;
    // Read before the record is cleared below, because the merge test still has to know whether
    // the front had a sheet.
    const bool sheet = stored().IsCarrierSheet != 0;
    const double height = stored().CSPtnHeight;
    stored() = CSRecognition{};
    stored().CSPtnHeight = height;
    // A merge that waits for a sheet is cancelled here too: on the front (it holds no
    // sheet), and on a rear whose front had none (that front went out alone). Otherwise
    // a side would wait in a slot that no other side ever joins.
    if (opt_.has(O::CarrierSheetOption17) && (!isRear_ || !sheet)) s().nIsMergeMode = vertical_ = 0;
    // Outside a merge o_.rc is what the earlier steps left, so a failed detection is returned
    // together with the size of the whole source.
    if (!merge()) {
        o_.width = width_, o_.height = height_, o_.originX = o_.originY = 0;
        sizeCheck();
        return o_.rc;
    }
    CDC_LOG(kCdcLogInner, "[%s:%d] %s cdcsSetCSImage\n");
    const int32_t rc = cdcsSetCSImage(&cdcsImageSlot(isRear_), src_, int(channels_), int(width_), int(height_),
                                      int(bpl_));
    if (rc < 1) {
        fail(rc);
        return rc;
    }
    o_.rc = rc;
    return mergedLayout();
}

// Runs after each side of a merge, so on the front the rear's slot is still empty. A result other
// than kCdcsLayoutMade gives no page and sets the size to 0. An inverted sheet puts the rear's
// image first.
int32_t CarrierSideCall::mergedLayout()
{
    const bool invert = stored().IsCSInvert != 0;
    CDCSImage* first = &cdcsImageSlot(invert ? 1 : 0);
    CDCSImage* second = &cdcsImageSlot(invert ? 0 : 1);
    // Has to come before the size is worked out, since it can grow the images in the slots.
    if (!opt_.has(O::DoSwitchBackground)) cdcsMatchIntoMargin(first, second, vertical_, int(channels_));
    CDC_LOG(kCdcLogInner, "[%s:%d] %s cdcsGetCSSize\n");
    o_.rc = cdcsGetCSSize(&s(), first, second, &cdcsImageOut(), vertical_);
    if (o_.rc == kCdcsLayoutMade) {
        o_.width = cdcsImageOut().nWidth, o_.height = cdcsImageOut().nHeight;
        o_.originX = o_.originY = 0;
        sizeCheck();
    } else {
        o_.ready = o_.width = o_.height = 0;
    }
    return o_.rc;
}

// Clears the line count too when there is no size, but leaves the code alone; KZCarrierSheet turns
// the empty size into an error.
void CarrierSideCall::sizeCheck()
{
    if (o_.width > 0 && o_.height > 0) {
        o_.ready = 1;
        return;
    }
    o_.width = o_.height = o_.originX = o_.originY = o_.requestLines = 0;
}

// The request pointers may be read only after checks(). A side that fails there is ended with 0,
// because sideReq_ can be null and the side unknown.
SideOutput CarrierSideCall::run()
{
    o_.rc = checks();
    if (o_.rc != kCdcOk) {
        fail(o_.rc);
        o_.requestLines = 0;
        cdcSetCSTerminateState(0);
        return o_;
    }
    opt_ = req_->optionWord();
    isRear_ = sideReq_->nIsRearSide != 0;
    isDuplex_ = cs_->nIsDuplex == 1;
    steps();
    if (!terminated_) cdcSetCSTerminateState(isRear_);
    if (opt_.has(O::IsPageMode)) o_.requestLines = 0;
    return o_;
}

// Steps that end the call early leave through fail(); the others set o_ themselves.
void CarrierSideCall::steps()
{
    const int32_t reset = startSheet();
    if (reset < 1) return fail(reset);
    takeSettings();
    o_.rc = kCdcOk;
    if (!opt_.has(O::DoSwitchBackground) && !opt_.has(O::DoCrop) && !opt_.has(O::DoDeskew)) {
        s().nIsPassThrough = 1;
        passThrough();
        return;
    }
    // The code does not end the call: detect() sets nIsPassThrough for anything but a usable box,
    // and the side then drops through to passThrough.
    o_.rc = detect();
    if (!s().nIsPassThrough) {
        work_ = stored();
        if (!opt_.has(O::CarrierSheet)) work_.CSPtnHeight = 0.835;
        int32_t rc = opt_.has(O::CarrierSheet) ? recognise() : kCdcOk;
        if (rc < 1) return fail(rc);
        afterRecognition();
        rc = cropInsideSheet();
        if (rc < 1) return fail(rc);
        finalBox();
        o_.rc = outputSize();
        if (o_.rc < 1) return fail(o_.rc);
        if (!s().nIsPassThrough) {
            sideOutput();
            return;
        }
    }
    passThrough();
}

}  // namespace

// Every path ends in the one return, after 0 has been selected again; a new early exit would have
// to do that too. The output pointers may be null except those for the width and height, without
// which the side is not run.
int32_t KZCarrierSheet(const CDCSRequest* pCSRequest, const CDCRequest* pRequest, const CDCSideRequest* pSideRequest,
                       const uint8_t* pSrc, int64_t lWidth, int64_t lHeight, int64_t lBytesPerLine,
                       int64_t lBitsPerChannel, int64_t lChannels, int64_t lChannelSeq, int64_t lXResolution,
                       int64_t lYResolution, int64_t* plOutputReady, CDCBadPixels* pBadPixels, float* pfSkewedAngle,
                       int64_t* plSrcRequestLines, int64_t* plOriginX, int64_t* plOriginY, int64_t* plDstWidth,
                       int64_t* plDstHeight)
{
    CDC_LOG(kLogLayer, "[%s:%d] %s In\n");
    cdcSetCSCurrentSide(1);
    // A first word other than 1 marks a table not yet in use. It is cleared and marked once, and
    // later calls with the same table keep its contents.
    if (pBadPixels && pBadPixels->words[0] != 1) {
        std::memset(pBadPixels->words, 0, sizeof(pBadPixels->words));
        pBadPixels->words[0] = 1;
    }
    if (pfSkewedAngle) *pfSkewedAngle = 0;
    // The settings outlive the call, so without this a side that passed through would make the
    // next one do so too.
    cdcsSettings().nIsPassThrough = 0;
    SideOutput o;
    if (!plDstWidth || !plDstHeight) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters - Bad CDCInfo or bad output.\n");
        cdcSetCSTerminateState(0);
        o.rc = kCdcWrongParameters;
    } else {
        o = CarrierSideCall(pCSRequest, pRequest, pSideRequest, pSrc, lWidth, lHeight, lBytesPerLine,
                            lBitsPerChannel, lChannels, lChannelSeq, lXResolution, lYResolution, pBadPixels,
                            pfSkewedAngle)
                .run();
    }
    if (plOutputReady) {
        // The front of a merged duplex sheet may have no size, as it waits for the rear.
        // nIsMergeMode is read after run(), so a front whose merge was cancelled is not excused.
        // Without plOutputReady the test is skipped and the code stays as it is.
        const bool mergeFront = pSideRequest && pSideRequest->nIsRearSide == 0 && pCSRequest &&
                                pCSRequest->nIsDuplex == 1 && cdcsSettings().nIsMergeMode;
        if ((o.width <= 0 || o.height <= 0) && !mergeFront && o.rc > 0) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! No output image.\n");
            o.rc = kCdcsNoOutputImage;
            o.ready = 0;
        }
        *plOutputReady = o.ready;
    }
    if (plSrcRequestLines) *plSrcRequestLines = o.requestLines;
    if (plOriginX) *plOriginX = o.originX;
    if (plOriginY) *plOriginY = o.originY;
    if (plDstWidth) *plDstWidth = o.width;
    if (plDstHeight) *plDstHeight = o.height;
    cdcSetCSCurrentSide(0);
    CDC_LOG(kLogLayer, "[%s:%d] %s MSGOut: %d\n", o.rc);
    return o.rc;
}
