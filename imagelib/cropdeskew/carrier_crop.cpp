// Crop and deskew inside the carrier sheet.
#include "imagelib/cropdeskew/carrier_crop.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "imagelib/cropdeskew/carrier_border_searches.h"
#include "imagelib/cropdeskew/carrier_crop_frame.h"
#include "imagelib/cropdeskew/carrier_document_band.h"
#include "imagelib/cropdeskew/carrier_sheet_edges.h"
#include "imagelib/cropdeskew/carrier_sheet_level.h"
#include "imagelib/cropdeskew/carrier_sheet_state.h"
#include "imagelib/cropdeskew/carrier_side_candidates.h"
#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/cdc_rounding.h"
#include "imagelib/cropdeskew/roi_mask.h"
#include "imagelib/cropdeskew/skew_angle.h"

namespace {

// Positive, so the result alone does not show a failed side; the side's failure flag is set along
// with it.
constexpr int kTooSmall = 2;

// The fields are filled by position in cdcsCSCropDeskew, so their order must match that list.
// remain must not be null, since run() writes through it at once.
struct CropCall {
    double* remain;
    CdcSide side;
    int isRear, isDuplex, passCrop, isA5;
    double ptnHeight;
    int deskewAgain, notTopAligned;
    CsSheetEnds ends;
    int shiftX;
    // The top is searched for either reason, and the same test decides whether the skew is
    // measured again and whether the top gets a shadow extent.
    int searchTop() const { return deskewAgain || notTopAligned; }
};

// Shadow width found by a search, or the requested one where the search found none or a
// narrower one of the same sign.
int32_t pickShadow(int32_t found, int32_t req)
{
    // A found width of 0 fits either sign, while a requested 0 never wins. For a request of 5,
    // found 3 gives 5, found 7 stays 7 and found -2 stays -2.
    const bool sameSign = (req > 0 && found >= 0) || (req < 0 && found <= 0);
    return std::abs(found) < std::abs(req) && sameSign ? req : found;
}

// Works directly on the border points in the record set: run() puts in the outer borders, crop()
// refines them and exit() settles what is kept. Two saved copies, one for left and right and one
// for top and bottom, are what a failed or too small result falls back to.
class CarrierCrop {
public:
    // The saved border points are copied here, before run() overwrites the left and right ones, so
    // a restore brings back the points the side came with. c_ must be declared before them, as
    // members are initialised in declaration order.
    CarrierCrop(const CropCall& call, CDCRecordSet& set)
        : a_(call), info_(set.info), bg_(set.bg), in_(set.in), c_(info_.CroppingInfo), k_(csSideAngle(info_, a_.side)),
          entryLR_(CsLeftRight::of(c_)), savedTB_(CsTopBottom::of(info_)), W_(info_.SampleWidth),
          H_(info_.SampleHeight), res_(info_.SampleResolution), edgeBackup_("pEdgeBackup"), profiles_("pCompBorder")
    {
    }

    int run()
    {
        *a_.remain = 0;
        // The outer borders are set before the shortcut is tested, so a side that takes it without
        // a failure keeps these and not the points it came with.
        c_.nBorderPos_L_X = csOuterBorderL(info_);
        c_.nBorderPos_R_X = csOuterBorderR(info_);
        int result = kCdcOk;
        if (!shortcut()) result = crop();
        // Runs after the shortcut and after each outcome of crop(), because it undoes borders on
        // failure and hands the front's remaining length to the rear.
        exit();
        return result;
    }

private:
    int32_t& failed() { return csDetectFailed(info_, a_.side); }

    // A rear cropped from its front, or a side on a dark backing when deskewing again,
    // keeps what it has.
    bool shortcut()
    {
        // The length read here was stored by exit() in the front's call, so the front must run
        // before the rear. The error flag is taken over too, and if it is set exit() restores the
        // entry borders.
        if (a_.isRear && info_.nCSTerminateState == 0 && info_.DoCropReferFront) {
            *a_.remain = cdcsSettings().dFrontRemainLength;
            failed() = info_.nErrorA;
            return true;
        }
        // Needs a measured backing of 24 or less; an unmeasured one goes through the full crop
        // whatever its value.
        return a_.deskewAgain && cdcHalf(a_.side, bg_.IsBgValidA, bg_.IsBgValidB) &&
               cdcHalf(a_.side, bg_.backgroundValA, bg_.backgroundValB) <= 24;
    }

    int crop()
    {
        if (!info_.pSmpImageLum || !info_.pEdge || !info_.pEdgeOrigin || info_.nEdgeSize == 0 || W_ <= 0 ||
            H_ <= 0 || res_ <= 0) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
            failed() = 1;
            return kCdcWrongParameters;
        }
        // Edges are removed from the map during the crop, so the whole plane is saved first.
        // cropWithBackup() is a separate step so that its early returns all pass through the copy
        // back below.
        if (!edgeBackup_.allocate(info_.nEdgeSize)) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", info_.nEdgeSize);
            failed() = 1;
            return kCdcNoMemory;
        }
        std::memcpy(edgeBackup_.p, info_.pEdge, info_.nEdgeSize);
        const int result = cropWithBackup();
        std::memcpy(info_.pEdge, edgeBackup_.p, info_.nEdgeSize);
        return result;
    }

    int cropWithBackup()
    {
        // Widened to 64 bits before adding. The count covers one entry per column for top and
        // bottom and one per row for left and right.
        const uint64_t count = 2 * (uint64_t(W_) + uint64_t(H_));
        if (!profiles_.allocate(count)) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(count * 4));
            failed() = 1;
            return kCdcNoMemory;
        }
        // csSearchBordersAgain expects zeroed profiles.
        std::fill(profiles_.p, profiles_.p + count, 0);

        // The top moves first, so the size test below measures only what lies under the pattern.
        // At 100 dpi fewer than 120 rows between top and bottom is too small.
        const int32_t pattern = csShiftTopBelowPattern(c_, k_, res_, a_.ptnHeight);
        if (csTopBottomDistance(c_) < int32_t(1.2000000476837158 * res_)) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!! Too small document.\n");
            failed() = 1;
            return kTooSmall;
        }
        // From here on a fallback returns to the top below the pattern, no longer to the sheet's
        // top; the saved bottom is left alone.
        savedTB_.tx = c_.nBorderPos_T_X, savedTB_.ty = c_.nBorderPos_T_Y;

        const CsSheetEnds ends = csSheetEndsFor(a_.isDuplex && a_.isRear, W_, a_.shiftX, a_.ends);
        // The plan must come before the edge removal, which uses its crop flags to know which
        // borders are the sheet's.
        CsCropPlan plan = csPlanInsideSheet(info_, k_, {W_, H_, res_, a_.isA5, a_.passCrop, ends}, pattern, a_.remain);
        const CsSheetLevel level = csMeasureSheetLevel(info_, bg_, a_.side, k_, plan);

        const int32_t bx[4] = {c_.nBorderPos_T_X, c_.nBorderPos_L_X, c_.nBorderPos_R_X, c_.nBorderPos_B_X};
        const int32_t by[4] = {c_.nBorderPos_T_Y, c_.nBorderPos_L_Y, c_.nBorderPos_R_Y, c_.nBorderPos_B_Y};
        // The sheet's own edges have to go before the skew is measured and the borders searched
        // again, or both could settle on the sheet and not on the document.
        cdcsCSRemoveEdge(info_.pSmpImageLum, info_.pEdgeOrigin, W_, H_, info_.nSmpWidthStep, info_.nEdgeWidthStep, k_.a,
                         res_, plan.cropLeft, plan.cropRight, plan.cutBottom, bx, by, ends.lx, ends.ly, ends.rx,
                         ends.ry, level.check, level.level, level.edgeDiff);
        // Replaces k_, so the searches and the mask below use the new angle, while the plan and
        // the edge removal used the old one.
        if (a_.searchTop()) measureSkewAgain();

        // With the bottom cut, the engine's side positions before its refinement may be
        // the document's.
        int32_t candL = c_.nBorderPos_L_X, candR = c_.nBorderPos_R_X;
        if (plan.cutBottom) {
            const int32_t near = Rnd(0.12 * res_);
            // At 100 dpi near is 12 columns: an earlier left position of 40 against a border at 25
            // differs by 15, so the left side is searched too and 40 becomes its candidate. A side
            // already marked takes the earlier position whatever the distance.
            if (plan.cropLeft || csPrevBorderL(info_) - c_.nBorderPos_L_X >= near)
                plan.cropLeft = 1, candL = csPrevBorderL(info_);
            if (plan.cropRight || c_.nBorderPos_R_X - csPrevBorderR(info_) >= near)
                plan.cropRight = 1, candR = csPrevBorderR(info_);
        }

        const CsSearchInput search{&info_, &bg_, a_.side, in_.SzEOPGap, level.selector, a_.searchTop(), profiles_.p};
        int result = csSearchBordersAgain(search, k_, plan);
        // Must follow the search, since it compares the new borders with the candidates noted
        // before it.
        if (!cdcHalf(a_.side, bg_.IsLinePairA, bg_.IsLinePairB)) outerCheck(level, candL, candR);
        int32_t extents[4] = {0, 0, 0, 0};
        shadowExtents(plan, extents);
        // Wrong parameters is let through to finish(), which still applies the margins. Other
        // results of 0 or below stop here, and exit() then puts the saved points back.
        if (result != kCdcWrongParameters && result <= 0) {
            failed() = 1;
            return result;
        }
        return finish(plan, level, extents, result);
    }

    void measureSkewAgain()
    {
        // A document of 6 inches or more must give longer line segments: at 100 dpi 144 samples,
        // against 96 for a shorter one.
        const bool tall = double(info_.nDocPos_Bottom - info_.nDocPos_Top) / res_ >= 6.0;
        const int32_t minSegment = int32_t(res_ * (tall ? 1.4400000214576723 : 0.9600000143051147));
        double angle = 0;
        // When no angle is found k_ keeps the one the side came with.
        if (cdcGetSkewedAngle(64, &info_, int32_t(0.05 * res_), &angle, 2, 3, 0.1f, minSegment)) k_ = CsSkew(angle);
    }

    // A side border moved inwards by its search goes back out to the candidate when the
    // ground outside the new border is not the sheet's.
    void outerCheck(const CsSheetLevel& level, int32_t candL, int32_t candR)
    {
        // The reach includes the strip width g: at 100 dpi 12 + 5 = 17 columns. A left candidate
        // at 200 and a new border at 210 qualify for the check; a border at 217 does not.
        const int32_t g = Rnd(0.05 * res_), near = Rnd(0.12 * res_) + g;
        int checkL = std::abs(candL - c_.nBorderPos_L_X) < near && candL < c_.nBorderPos_L_X;
        int checkR = std::abs(candR - c_.nBorderPos_R_X) < near && c_.nBorderPos_R_X < candR;
        // Both start at 1, so a border goes back to its candidate only where the check clears the
        // flag.
        int outL = 1, outR = 1;
        if (!level.check) return;
        cdcsCheckCSBackground(&info_, 1, level.level, level.levelDiff, &checkL, &checkR, &outL, &outR,
                              Rnd(0.06 * res_), g);
        CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: nDoCheckLeft=%d\n", checkL);
        CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: nDoCheckOutLeft=%d\n", outL);
        CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: nDoCheckRight=%d\n", checkR);
        CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: nDoCheckOutRight=%d\n", outR);
        if (!outL) c_.nBorderPos_L_X = candL;
        if (!outR) c_.nBorderPos_R_X = candR;
    }

    // Top, left, right, bottom: how far each re-searched border moves out for its shadow.
    void shadowExtents(const CsCropPlan& plan, int32_t* ext)
    {
        CS_LOG_BORDER_POINTS("Ing", c_);
        const int32_t sT = int32_t(res_ * info_.ShadowT), sL = int32_t(res_ * info_.ShadowL);
        const int32_t sR = int32_t(res_ * info_.ShadowR), sB = int32_t(res_ * info_.ShadowB);
        const bool keep = info_.DoKeepShadow != 0;
        const int32_t* f = plan.shadow;
        // A border that was not searched again gets 0. With keep shadow on, the requested width is
        // used whatever the search measured.
        ext[0] = a_.searchTop() ? (keep ? sT : pickShadow(f[0], sT)) : 0;
        ext[3] = plan.cutBottom ? (keep ? sB : pickShadow(f[3], sB)) : 0;
        // A left border in columns 0 to 3 takes the requested width, as hardly any columns lie
        // outside it. The right side mirrors this: with W 800 it applies from column 797.
        ext[1] = plan.cropLeft ? (keep || c_.nBorderPos_L_X < 4 ? sL : pickShadow(f[1], sL)) : 0;
        ext[2] = plan.cropRight ? (keep || W_ - c_.nBorderPos_R_X <= 3 ? sR : pickShadow(f[2], sR)) : 0;
    }

    // Rebuilds the backing mask from the new borders; returns the result to go on with, or
    // one below 1.
    int backgroundMask(const CsCropPlan& plan, const CsSheetLevel& level, const int32_t* ext, int result)
    {
        // Without the planes or with the option off, the incoming result passes through unchanged,
        // a wrong-parameters one included.
        if (!info_.nDoSwitchBackgroundEff || !info_.pEdgeOrigin || !info_.pROIOrigin || info_.nEdgeWidthStep <= 0 ||
            info_.nROIWidthStep <= 0)
            return result;
        const RoiPlanes p{info_.pEdgeOrigin, info_.nEdgeWidthStep, info_.pROIOrigin, info_.nROIWidthStep, W_, H_, res_};
        const int32_t bx[4] = {c_.nBorderPos_T_X, c_.nBorderPos_L_X, c_.nBorderPos_R_X, c_.nBorderPos_B_X};
        const int32_t by[4] = {c_.nBorderPos_T_Y, c_.nBorderPos_L_Y, c_.nBorderPos_R_Y, c_.nBorderPos_B_Y};
        // Sides and ends are set in two passes, each with zeros in the places of the other, since
        // the sides use the level's selector and the ends a fixed one.
        const int32_t sides[4] = {0, plan.found[1], plan.found[2], 0};
        const int r1 = cdcSetROIBorders(level.selector, 0, p, k_.t, 0.02, sides, bx, by);
        if (r1 < 1) return r1;
        if (r1 != 1) CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!! - Reset LR warning. Continue...\n");
        const int32_t ends[4] = {plan.found[0], 0, 0, plan.found[3]};
        const int r2 = cdcSetROIBorders(0xC0, 0, p, k_.t, 0.02, ends, bx, by);
        if (r2 < 1) return r2;
        if (r2 != 1) CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!! - Reset TB warning. Continue...\n");
        // Filling is skipped only when both passes warned. With r1 of 2 and r2 of 1 it still runs,
        // and its result replaces the warning.
        if (r2 != 1 && r1 > 1) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!! - Reset warning. Continue...\n");
            result = r2;
        } else {
            const int32_t margins[4] = {a_.searchTop() ? ext[0] : 0, 0, 0, plan.cutBottom ? ext[3] : 0};
            const int32_t backing = cdcHalf(a_.side, bg_.backgroundValA, bg_.backgroundValB);
            result = cdcFillROIBorders(0xF0, 0, info_.pSmpImageLum, info_.nSmpWidthStep, p, 0.02, 1, backing + 9,
                                       margins);
            if (result < 1) return result;
        }
        MDBG_IMG(5, info_.pROIOrigin, W_, H_, info_.nROIWidthStep, 2, res_, res_, "KZCDC_BorderROI_CDCS.tif");
        return result;
    }

    int finish(const CsCropPlan& plan, const CsSheetLevel& level, const int32_t* ext, int result)
    {
        // The mask is built from the borders as found, so it has to come before the margins below
        // move them.
        result = backgroundMask(plan, level, ext, result);
        if (result < 1 && result != kCdcWrongParameters) {
            failed() = 1;
            return result;
        }
        // Borders that ended up too close together go back to the saved pair and get no margin or
        // shadow.
        if (csTopBottomDistance(c_) < int32_t(1.2000000476837158 * res_)) {
            savedTB_.restore(info_);
        } else {
            // The safety margin moves the top inwards and the shadow moves it out again: at 100
            // dpi with a shadow of 6 rows, +4 and -6 leave it 2 rows higher.
            c_.nBorderPos_T_Y += int32_t(0.04 * res_);
            if (a_.searchTop()) c_.nBorderPos_T_Y -= ext[0];
            if (plan.cutBottom) {
                c_.nBorderPos_B_Y += ext[3] - int32_t(0.02 * res_);
                // Follows the bottom's move in inches with the opposite sign: at 100 dpi a shadow
                // of 10 moves the bottom down 8 rows and changes the offset by -0.08.
                info_.dTopOffset += double(int32_t(0.02 * res_)) / res_ - double(ext[3]) / res_;
            }
        }
        if (plan.cropLeft || plan.cropRight) {
            // Under one inch of width both sides go back to their entry points, even if only one
            // was searched.
            if (csLeftRightDistance(c_) < int32_t(res_)) {
                entryLR_.restore(c_);
            } else {
                if (plan.cropLeft) c_.nBorderPos_L_X += int32_t(0.02 * res_) - ext[1];
                if (plan.cropRight) c_.nBorderPos_R_X += ext[2] - int32_t(0.02 * res_);
            }
        }
        // Tells exit() that both pairs are final, so it does not put the saved points over them.
        lrDone_ = tbDone_ = true;
        return result;
    }

    void exit()
    {
        // The angle is stored only for a requested second deskew. One measured because the
        // document is not top aligned serves this crop alone.
        if (a_.deskewAgain && !failed()) csSideAngle(info_, a_.side) = k_.a;
        if (failed()) {
            if (!lrDone_) entryLR_.restore(c_);
            if (!tbDone_) savedTB_.restore(info_);
        }
        // Written after a failed front as well; the rear's shortcut reads it back.
        if (!a_.isRear && info_.DoCropReferFront) cdcsSettings().dFrontRemainLength = *a_.remain;
        CS_LOG_BORDER_POINTS("Out", c_);
    }

    const CropCall& a_;
    CDCInfo& info_;
    const CDCBackground& bg_;
    const CDCIn& in_;
    CroppingInfo& c_;
    CsSkew k_;
    const CsLeftRight entryLR_;
    CsTopBottom savedTB_;
    const int32_t W_, H_, res_;
    CdcWorkBuffer<uint8_t> edgeBackup_;
    CdcWorkBuffer<int32_t> profiles_;
    bool lrDone_ = false, tbDone_ = false;
};

}  // namespace

int cdcsCSCropDeskew(double* pdRemainLength, int nIsRearSide, int nIsDuplex, int DoBlackBGPassCrop,
                     int nIsBlackBackground, int nIsA5Sheet, double CSPtnHeight, int nIsMergeMode, int IsCarrierSheet,
                     int nDoDeskewAgain, int nIsNotTopAlignedDoc, int CSLeftX, int CSLeftY, int CSRightX,
                     int CSRightY, int CSShiftX)
{
    (void)nIsMergeMode, (void)IsCarrierSheet;  // the layer calls only for a recognised sheet
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    double remain = 0;
    // The local remain takes the place of a null pointer. call must outlive crop, which keeps only
    // a reference to it.
    const CropCall call{pdRemainLength ? pdRemainLength : &remain,
                        cdcSideOf(nIsRearSide),
                        nIsRearSide ? 1 : 0,
                        nIsDuplex,
                        nIsBlackBackground && DoBlackBGPassCrop,
                        nIsA5Sheet,
                        CSPtnHeight,
                        nDoDeskewAgain,
                        nIsNotTopAlignedDoc,
                        {CSLeftX, CSLeftY, CSRightX, CSRightY},
                        CSShiftX};
    // The object works through references into the selected set, so the new borders, flags and
    // angle are in the records when run() returns.
    CarrierCrop crop(call, cdcSelectedRecordSet());
    const int result = crop.run();
    CDC_LOG(kCdcLogInner, "[%s:%d] %s MSGOut: %d\n", result);
    return result;
}
