// Whole-document detection of one side.
#include "imagelib/cropdeskew/whole_document.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "imagelib/cropdeskew/border_lines.h"
#include "imagelib/cropdeskew/bottom_corner.h"
#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/cdc_rounding.h"
#include "imagelib/cropdeskew/dark_border_cut.h"
#include "imagelib/cropdeskew/detection_thresholds.h"
#include "imagelib/cropdeskew/document_clutter.h"
#include "imagelib/cropdeskew/frame_compensation.h"
#include "imagelib/cropdeskew/front_mirror.h"
#include "imagelib/cropdeskew/roi_mask.h"
#include "imagelib/cropdeskew/sheet_outline.h"
#include "imagelib/cropdeskew/shown_sheet.h"
#include "imagelib/cropdeskew/side_borders.h"
#include "imagelib/cropdeskew/skew_angle.h"
#include "imagelib/cropdeskew/top_bottom_borders.h"

namespace {

constexpr int kTooSmall = 2;

// Carrier-sheet mode keeps the side positions of each stage for its caller: the first
// pair (left and right X after the side searches), then left X, left Y, right X, right Y
// after the top search and after the bottom search.
constexpr int kFirstL = 0, kFirstR = 1, kTopGroup = 2, kBottomGroup = 6;

// The sample edge map as it was, put back when the step ends.
class EdgeBackup {
public:
    explicit EdgeBackup(CDCInfo& in) : in_(in), copy_("pEdgeBackup") {}
    ~EdgeBackup() { apply(in_.pEdgeOrigin, copy_.p, false); }
    EdgeBackup(const EdgeBackup&) = delete;
    EdgeBackup& operator=(const EdgeBackup&) = delete;
    bool take()
    {
        if (!copy_.allocate(uint64_t(in_.SampleWidth) * uint64_t(in_.SampleHeight))) return false;
        apply(in_.pEdgeOrigin, copy_.p, true);
        return true;
    }

private:
    void apply(uint8_t* map, uint8_t* copy, bool save) const
    {
        if (!copy) return;
        const size_t w = size_t(in_.SampleWidth);
        for (int32_t y = 0; y < in_.SampleHeight; ++y) {
            uint8_t* row = map + int64_t(y) * in_.nEdgeWidthStep;
            uint8_t* kept = copy + size_t(y) * w;
            save ? std::memcpy(kept, row, w) : std::memcpy(row, kept, w);
        }
    }
    CDCInfo& in_;
    CdcWorkBuffer<uint8_t> copy_;
};

class WholeDocument {
public:
    WholeDocument(const CropDeskewSide& s, CDCInfo& in, int32_t srcW, int32_t srcH)
        : s_(s), in_(in), c_(in.CroppingInfo), cand_(in.nSideBorderCandidates), carrier_(s.carrierSheet != 0),
          srcW_(srcW), srcH_(srcH), W_(in.SampleWidth), H_(in.SampleHeight), res_(in.SampleResolution),
          t_(cdcDetectionThresholds(s, in))
    {
    }

    int run(int32_t* requestHeight)
    {
        const bool front = !s_.isRearSide;
        bool storeFront = false;
        if (in_.DoDeskewReferFront) {
            if (s_.isBgStrip) {
                in_.nReferFrontState = 0;
                if (front) in_.nFrontAngleFound = 0, storeFront = true;
            } else {
                storeFront = front && in_.nReferFrontState;
                if (s_.isRearSide == in_.nReferFrontState) in_.nFrontAngleFound = 0;
            }
        } else if (s_.isBgStrip) {
            in_.nReferFrontState = 0, in_.nFrontAngleFound = 0;
        }

        c_.nBorderLineSet = 0;
        const int result = detect(storeFront);
        if (mirrored_) {
            // The rear stands or falls with the front it was cut from.
            error() = in_.nErrorA ? 1 : 0;
            tbDone_ = lrDone_ = !error();
        } else {
            // A border search's wrong-parameter result is carried but does not fail the side.
            const bool usable = result == kCdcOk || (result == kCdcWrongParameters && tbDone_ && lrDone_);
            error() = usable ? 0 : 1;
        }
        if (error()) fallback();
        in_.nBorderPast = error() ? 0 : past_;
        const int32_t request = error() ? 0 : request_;
        if (requestHeight) *requestHeight = request;
        angleSlot() = error() ? 0.0 : angle_;
        if (front && in_.DoCropReferFront) {
            in_.FrontCroppingInfo = c_;
            in_.CsFrontPlaced = in_.CsPlaced;
            in_.nBorderPastFront = in_.nBorderPast;
            in_.dTopOffsetFront = in_.dTopOffset;
            in_.nRequestHeightLastFront = request;
        }
        CDC_LOG(kCdcLogInner, "[%s:%d] %s Out: Deskewing-Angle=%f\n", angleSlot());
        CDC_LOG(kCdcLogInner, "[%s:%d] %s Out: RequestHeightLast=%d\n", request);
        return result;
    }

private:
    int32_t& error() { return s_.isRearSide ? in_.nErrorB : in_.nErrorA; }
    double& angleSlot() { return s_.isRearSide ? in_.dAngleLastB : in_.dAngleLastA; }

    int detect(bool storeFront)
    {
        if (!in_.pEdgeOrigin || W_ <= 0 || H_ <= 0 || res_ <= 0) return kCdcWrongParameters;
        // The removals below must not change the caller's edge map in carrier-sheet mode.
        EdgeBackup backup(in_);
        if (carrier_ && !backup.take()) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - MemoryAllocatedSize=%u\n", unsigned(W_ * H_));
            return kCdcNoMemory;
        }
        if (carrier_) in_.CsPlaced = CsPlacedEdges{};
        const int found = measureAngle(storeFront);

        CdcWorkBuffer<int32_t> comp("pCompBorder");
        if (!comp.allocate(uint64_t(2 * W_ + 2 * H_))) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - MemoryAllocatedSize=%u\n", unsigned((2 * W_ + 2 * H_) * 4));
            return kCdcNoMemory;
        }
        std::fill(comp.p, comp.p + 2 * W_ + 2 * H_, 0);
        int32_t* compTop = comp.p;
        int32_t* compLeft = compTop + W_;
        int32_t* compRight = compLeft + H_;
        int32_t* compBottom = compRight + H_;
        if (found) {
            CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcCompensateRotatedBorder\n");
            const int rc = cdcCompensateRotatedBorder(in_.pEdgeOrigin, W_, H_, in_.nEdgeWidthStep, compTop, compLeft,
                                                      angle_, compRight, compBottom, 3, int32_t(0.1 * res_),
                                                      int32_t(0.6 * res_));
            if (rc <= 0 && rc != kCdcWrongParameters) return rc;
        }

        int result = kCdcOk;
        auto keep = [&](int rc) {
            if (rc == kCdcWrongParameters && result == kCdcOk) result = rc;
            return rc > 0 || rc == kCdcWrongParameters;
        };
        const bool searchSides = !s_.doDetectCornerTop || s_.doDetectHorizontal || !s_.doDetectCornerBottom;
        SideSearchArgs side{0xF0, 0, sideNoShadow(), angle_, tan_, 0.1f, s_.gap, 0.3, 0.6, compLeft, 12,
                            t_.bufferExtra + H_, t_.touchColumns, t_.touchMinimum, 3, t_.Y, Rnd(0.24 * res_), 0,
                            t_.side, t_.Y, 2, t_.S, t_.S, 18, 16, 40};
        const int32_t midRow = (in_.nDocPos_Top + in_.nDocPos_Bottom) / 2;
        if (searchSides) {
            CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcCroppingLeft\n");
            const int rc = cdcCroppingLeft(side, &in_, &found_[1], &shadow_[1]);
            if (!keep(rc)) return rc;
        } else {
            c_.nBorderPos_L_X = in_.nDocPos_Left, c_.nBorderPos_L_Y = midRow;
        }
        // A rear cropped from its front needs only its own top and left.
        const bool mirrorRear = s_.isRearSide && in_.DoCropReferFront && !in_.nReferFrontState;
        if (!mirrorRear && searchSides) {
            side.compensation = compRight;
            CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcCroppingRight\n");
            const int rc = cdcCroppingRight(side, &in_, &found_[2], &shadow_[2]);
            if (!keep(rc)) return rc;
        } else if (!mirrorRear) {
            c_.nBorderPos_R_X = in_.nDocPos_Right, c_.nBorderPos_R_Y = midRow;
        }
        const int32_t sideFound[2] = {found_[1], found_[2]};
        if (carrier_) cand_[kFirstL] = c_.nBorderPos_L_X, cand_[kFirstR] = c_.nBorderPos_R_X;

        topRow_ = firstOwnRow();
        TopBottomSearchArgs tb = topBottomArgs(compTop);
        CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcCroppingTop\n");
        int rc = cdcCroppingTop(tb, &in_, found_, shadow_);
        if (!keep(rc)) return rc;
        if (carrier_ && !s_.doDetectHorizontal && s_.doDetectCornerTop && s_.doDetectCornerBottom)
            cand_[kFirstL] = c_.nBorderPos_L_X, cand_[kFirstR] = c_.nBorderPos_R_X;
        logBorder("T_X", c_.nBorderPos_T_X), logBorder("T_Y", c_.nBorderPos_T_Y);
        logBorder("L_X", c_.nBorderPos_L_X), logBorder("L_Y", c_.nBorderPos_L_Y);
        logBorder("R_X", c_.nBorderPos_R_X), logBorder("R_Y", c_.nBorderPos_R_Y);
        if (mirrorRear) {
            rc = takeOutline(kBorderTop | kBorderLeft);
            return rc < 0 ? rc : mirrorFront(result);
        }

        const SidePoints afterTop = sides();
        cdcClearDocumentClutter(s_, in_, angle_, tan_);
        if (carrier_) {
            afterTop.store(cand_ + kTopGroup);
            c_.nBorderPos_L_X = cand_[kFirstL], c_.nBorderPos_R_X = cand_[kFirstR];
            found_[1] = sideFound[0], found_[2] = sideFound[1];
        }
        tb.compensation = compBottom;
        tb.totalThreshold = t_.bottom;
        tb.shadowC2 = Rnd(0.06 * res_), tb.shadowC3 = t_.S;
        tb.cornerTracing = s_.doDetectCornerBottom;
        CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcCroppingBottom\n");
        rc = cdcCroppingBottom(tb, &in_, found_, shadow_);
        if (!keep(rc)) return rc;
        if (carrier_) mergeCandidates(afterTop);
        rc = takeOutline(kBorderTop | kBorderLeft | kBorderRight | kBorderBottom);
        if (rc < 0) return rc;
        logBorder("B_X", c_.nBorderPos_B_X), logBorder("B_Y", c_.nBorderPos_B_Y);
        return finish(result);
    }

    // The image's first row for a sheet going on past its top: 0; the strip's own first
    // row when rows carried over from the strip before stand above it and the side's
    // last crop reached that strip's end (the same sheet going on, whose rows before
    // were handed out with it); -1 when the carried rows may hold the end of a sheet
    // before this one, whose edge the top search tells apart.
    int32_t firstOwnRow() const
    {
        if (in_.nSmpTopExRows <= 0) return 0;
        const int32_t bottom = s_.isRearSide ? in_.nLastImageBottomPosB : in_.nLastImageBottomPosA;
        return bottom >= -Rnd(0.05 * res_ * in_.fScaleY) ? in_.nSmpTopExRows : -1;
    }

    // The borders `borders` (kBorderTop ...) where the sheet's outline shows its edge, or
    // shows it going on past the image's border: found, with no shadow taken off (the
    // outline lies inside any shadow), on the outermost line the outline traced. In
    // carrier-sheet mode every stage's side positions take them. A side the outline does
    // not see keeps what the searches found.
    int takeOutline(int borders)
    {
        if (!in_.pSmpImageLum || in_.nSmpWidthStep < W_) return kCdcOk;
        OutlineRequest r;
        r.luma = {in_.pSmpImageLum, W_, H_, in_.nSmpWidthStep};
        r.firstRow = std::max(0, topRow_), r.firstRowIsBorder = topRow_ >= 0;
        r.backing = s_.isBgValid ? s_.backgroundVal : -1;
        r.stripedBacking = s_.isLinePair != 0;
        r.boxLeft = in_.nDocPos_Left, r.boxTop = in_.nDocPos_Top;
        r.boxRight = in_.nDocPos_Right, r.boxBottom = in_.nDocPos_Bottom;
        r.tan = tan_;
        SheetOutline o;
        OutlineSource src;
        const OutlineSource* source = nullptr;
        if (s_.source.pixels) {
            src.pixels = s_.source.pixels, src.layout = s_.source.layout;
            src.width = s_.source.width, src.height = s_.source.height, src.bytesPerLine = s_.source.bytesPerLine;
            src.scaleX = in_.fScaleX, src.scaleY = in_.fScaleY, src.sampleTop = in_.nSmpTopExRows;
            source = &src;
        }
        int rc = cdcTraceSheetOutline(r, &o, source);
        // The angle the sheet's own edges show, in the measurement's steps, where it
        // lies clearly in another step (three quarters of one away): the measurement
        // votes the content's edges too. The outline again under it.
        if (rc == kCdcOk && o.angleTraced && !angleFromFront_) {
            const double step = 0.1, a = o.angle;
            const double stepped = (a >= 0 ? int(a / step + 0.5) : int(a / step - 0.5)) * step;
            if (std::fabs(a - angle_) > 0.75 * step && std::fabs(stepped - angle_) > step / 2) {
                setAngle(stepped);
                r.tan = tan_;
                rc = cdcTraceSheetOutline(r, &o, source);
            }
        }
        if (rc == kCdcNoMemory) return rc;
        if (rc != kCdcOk) return kCdcOk;
        int32_t* xs[4] = {&c_.nBorderPos_T_X, &c_.nBorderPos_L_X, &c_.nBorderPos_R_X, &c_.nBorderPos_B_X};
        int32_t* ys[4] = {&c_.nBorderPos_T_Y, &c_.nBorderPos_L_Y, &c_.nBorderPos_R_Y, &c_.nBorderPos_B_Y};
        for (int k = 0; k < 4; ++k) {
            if (!(borders & (1 << k)) || !o.seen[k]) continue;
            past_ = o.past[k] ? past_ | (1 << k) : past_ & ~(1 << k);
            if (o.placed[k]) placed_ |= 1 << k, placeX_[k] = o.placeX[k], placeY_[k] = o.placeY[k];
            found_[k] = 1, shadow_[k] = 0;
            if (o.past[k]) {
                // Through the image's outermost point of the sheet, the line the angle
                // gives it: nothing of the sheet in the image lies beyond.
                *xs[k] = o.x[k], *ys[k] = o.y[k];
                continue;
            }
            const double mid = (o.from[k] + o.to[k]) / 2.0;
            if (k == 0 || k == 3) {
                *xs[k] = int32_t(std::lround(mid)), *ys[k] = int32_t(std::lround(o.line[k] + mid * tan_));
            } else {
                *ys[k] = int32_t(std::lround(mid)), *xs[k] = int32_t(std::lround(o.line[k] - mid * tan_));
            }
        }
        if (carrier_) {
            cand_[kFirstL] = c_.nBorderPos_L_X, cand_[kFirstR] = c_.nBorderPos_R_X;
            sides().store(cand_ + kTopGroup);
            sides().store(cand_ + kBottomGroup);
            keepPlaced(o, borders);
        }
        return kCdcOk;
    }

    // Carrier-sheet mode keeps its borders in sample pixels to its final geometry: the
    // sheet's edges go there placed on the source with the border points they left. The
    // outline placed some; another is moved onto the edge the source's profiles show
    // within a fifth of an inch, as the plain engine's borders are.
    void keepPlaced(const SheetOutline& o, int borders)
    {
        const BorderLines at = cdcBorderLinesOf(cdcRowsFromStripStart(c_, in_.nSmpTopExRows), angle_);
        BorderLines edge = cdcBorderLinesOf(ToSource(c_), angle_);
        int moved = 0;
        if (s_.source.pixels && (borders & ~(placed_ | past_))) {
            const double scale = std::max(in_.fScaleX, in_.fScaleY);
            moved = cdcRefineBorderLines(s_.source, angle_, 0.2 * res_ * scale, 2 * scale, &edge);
        }
        const double sn = std::sin(-angle_ * 0.01745329), cs = std::cos(-angle_ * 0.01745329);
        const double atSide[4] = {at.top, at.left, at.right, at.bottom};
        const double edgeSide[4] = {edge.top, edge.left, edge.right, edge.bottom};
        CsPlacedEdges& e = in_.CsPlaced;
        e.angle = angle_;
        for (int k = 0; k < 4; ++k) {
            const int bit = 1 << k;
            if (!(borders & bit)) continue;
            e.borders &= ~bit;
            e.past = (past_ & bit) ? e.past | bit : e.past & ~bit;
            if (past_ & bit) continue;
            if (o.seen[k] && o.placed[k]) {
                e.line[k] = (k == 0 || k == 3) ? o.placeY[k] * cs - o.placeX[k] * sn : o.placeY[k] * sn + o.placeX[k] * cs;
            } else if ((moved & bit) && shadow_[k] == 0) {
                // (A shadow the searches took off lies outside the paper's edge.)
                e.line[k] = edgeSide[k];
            } else {
                continue;
            }
            e.borders |= bit;
            e.sampleLine[k] = atSide[k];
        }
    }

    static void logBorder(const char* name, int32_t v)
    {
        CDC_LOG(kCdcLogInner, "[%s:%d] %s Ing: Cropping-Info->nBorderPos_%s=%d\n", name, v);
    }

    // The angle, measured or taken mirrored from the front; 1 when there is one.
    int measureAngle(bool storeFront)
    {
        int found = 0;
        if (in_.DoDeskewReferFront && in_.nFrontAngleFound) {
            angle_ = -in_.dAngleLastA;
            in_.nFrontAngleFound = 0;
            found = 1;
            angleFromFront_ = true;
        } else {
            CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcGetSkewedAngle\n");
            found = cdcGetSkewedAngle(s_.doDetectHorizontal ? 0xF0 : 0xC0, &in_, int32_t(0.05 * res_), &angle_, 2, 3,
                                      0.1f, t_.minVotes);
            if (storeFront) in_.nFrontAngleFound = found;
            if (!found) angle_ = 0;
        }
        CDC_LOG(kCdcLogInner, "[%s:%d] %s Ing: Deskewing-Angle=%f\n", angle_);
        setAngle(angle_);
        return found;
    }

    void setAngle(double degrees)
    {
        angle_ = degrees;
        sine_ = std::sin(-angle_ * 0.01745329);
        cosine_ = std::cos(-angle_ * 0.01745329);
        tan_ = sine_ / cosine_;
    }

    TopBottomSearchArgs topBottomArgs(const int32_t* compTop) const
    {
        const bool centreSkip = !s_.isBgValid || s_.backgroundVal <= 96;
        TopBottomSearchArgs tb{0xF0, s_.isPageMode && !s_.isBgStrip, in_.DoKeepShadow, tan_, s_.gap, 0.3,
                               centreSkip, t_.S, compTop, 12, 3, s_.isBgStrip ? Rnd(1.0 * res_) : Rnd(0.3 * res_),
                               t_.Y, t_.Y, 0, t_.top, t_.row, Rnd(0.24 * res_), t_.drift, t_.S, t_.S,
                               Rnd(0.06 * res_), 10, 18, 16, 40, 3};
        const bool lightBacking = s_.isBgValid && s_.backgroundVal > 96;
        tb.cosine = cosine_;
        tb.horizontal = s_.doDetectHorizontal, tb.sideDetection = s_.doDetectSide, tb.uniformBacking = s_.isBgUniform;
        tb.keepSideShadow =
            (in_.DoErodeDarkBorder == 1 || in_.DoErodeDarkBorder == 2 || lightBacking) ? 1 : in_.DoKeepShadow;
        tb.runLength = t_.run;
        tb.sideMismatch = t_.Y, tb.sideStart = t_.Y, tb.sideProfileBefore = 2, tb.sideStart2 = 5;
        tb.tracingTolerance = t_.S;
        tb.cornerMarginBase = (s_.doDetectHorizontal && lightBacking) ? Rnd(0.12 * res_) : t_.S;
        tb.sideShadowMinimum = Rnd(0.05 * res_), tb.sideMismatchHigh = Rnd(0.15 * res_);
        tb.cornerTracing = s_.doDetectCornerTop;
        return tb;
    }

    int32_t sideNoShadow() const
    {
        if (in_.DoErodeDarkBorder == 1 || in_.DoErodeDarkBorder == 2 || s_.isBgValid) return 1;
        return in_.DoKeepShadow;
    }

    // The side points of one stage with their found flags and shadows.
    struct SidePoints {
        int32_t x[2], y[2], found[2], shadow[2];
        void store(int32_t* group) const { group[0] = x[0], group[1] = y[0], group[2] = x[1], group[3] = y[1]; }
    };
    SidePoints sides() const
    {
        return {{c_.nBorderPos_L_X, c_.nBorderPos_R_X},
                {c_.nBorderPos_L_Y, c_.nBorderPos_R_Y},
                {found_[1], found_[2]},
                {shadow_[1], shadow_[2]}};
    }

    // Carrier-sheet mode: a side the top search found keeps the top's line, carried down to
    // the bottom search's row (without horizontal detection only where that lies further
    // out); one only the top search found gets the top's point back.
    void mergeCandidates(const SidePoints& top)
    {
        sides().store(cand_ + kBottomGroup);
        int32_t* xs[2] = {&c_.nBorderPos_L_X, &c_.nBorderPos_R_X};
        int32_t* ys[2] = {&c_.nBorderPos_L_Y, &c_.nBorderPos_R_Y};
        for (int i = 0; i < 2; ++i) {
            if (!top.found[i]) continue;
            if (found_[1 + i]) {
                const int32_t moved = top.x[i] - Rnd((*ys[i] - top.y[i]) * tan_);
                const bool further = i == 0 ? moved < *xs[i] : moved > *xs[i];
                if (s_.doDetectHorizontal || further) *xs[i] = moved;
            } else {
                *xs[i] = top.x[i], *ys[i] = top.y[i];
                shadow_[1 + i] = top.shadow[i];
                found_[1 + i] = 1;
            }
        }
    }

    // A requested margin stands in for a detected shadow that is absent or narrower.
    int32_t margin(int32_t detected, double requested, bool atImageSide) const
    {
        const int32_t req = int32_t(res_ * requested);
        if (in_.DoKeepShadow || atImageSide || detected == 0) return req;
        if ((detected < 0) == (req < 0) && std::abs(detected) < std::abs(req)) return req;
        return detected;
    }

    // The rear's crop is the front's mirrored, moved by where the rear's own top-left
    // corner lies.
    int mirrorFront(int result)
    {
        // Only the top and left are the rear's own; the rough box stands in for the rest.
        const int32_t mT = margin(shadow_[0], in_.ShadowT, false);
        const int32_t mL = margin(shadow_[1], in_.ShadowL, c_.nBorderPos_L_X <= 3);
        CroppingInfo searched = c_;
        c_.nBorderPos_T_Y = c_.nBorderPos_T_Y - trim(kBorderTop) - mT;
        c_.nBorderPos_L_X = c_.nBorderPos_L_X - trim(kBorderLeft) - mL;
        FrontMirror m{sine_, cosine_, W_, 1.0f, 1.0f, res_};
        if (!carrier_) {
            c_.nBorderPos_T_X = ToSourceX(c_.nBorderPos_T_X), c_.nBorderPos_T_Y = ToSourceY(c_.nBorderPos_T_Y);
            c_.nBorderPos_L_X = ToSourceX(c_.nBorderPos_L_X), c_.nBorderPos_L_Y = ToSourceY(c_.nBorderPos_L_Y);
            m.width = srcW_, m.scaleX = in_.fScaleX, m.scaleY = in_.fScaleY;
            // The rear's own top and left placed on the source as the front's borders were,
            // so that the two corners compare to a pixel; the front's right and bottom,
            // mirrored, give them their extents.
            const CroppingInfo& f = in_.FrontCroppingInfo;
            c_.nBorderPos_R_X = srcW_ - f.nBorderPos_L_X, c_.nBorderPos_R_Y = f.nBorderPos_L_Y;
            c_.nBorderPos_B_X = srcW_ - f.nBorderPos_B_X, c_.nBorderPos_B_Y = f.nBorderPos_B_Y;
            searched.nBorderPos_R_X = ToSampleX(c_.nBorderPos_R_X), searched.nBorderPos_R_Y = ToSampleY(c_.nBorderPos_R_Y);
            searched.nBorderPos_B_X = ToSampleX(c_.nBorderPos_B_X), searched.nBorderPos_B_Y = ToSampleY(c_.nBorderPos_B_Y);
            placeOnSource(searched, {mT, mL, 0, 0}, kBorderTop | kBorderLeft);
        }
        const int32_t u = cdcMirrorFrontBorder(c_, in_.FrontCroppingInfo, m, result == kCdcOk);
        // The front's right and bottom, mirrored, are the rear's: so is where the sheet
        // goes on past them.
        const int front = in_.nBorderPastFront;
        past_ |= ((front & kBorderLeft) ? kBorderRight : 0) | (front & kBorderBottom);
        in_.dTopOffset = -double(u) / (res_ * double(m.scaleY)) + in_.dTopOffsetFront;
        if (carrier_) {
            sides().store(cand_ + kBottomGroup);
        } else {
            request_ = 0;
            CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcFindBottomCorner\n");
            cdcFindBottomCorner(&in_, &request_, srcW_, srcH_, angle_);
        }
        mirrored_ = true;
        in_.CsPlaced.mirroredFront = carrier_;
        return result;
    }

    // Marks the backing around the document for switching, while the borders are still in
    // sample pixels.
    int backgroundMask(int32_t mT, int32_t mB)
    {
        if (!in_.nDoSwitchBackgroundEff || !in_.pEdgeOrigin || !in_.pROIOrigin || in_.nEdgeWidthStep <= 0 ||
            in_.nROIWidthStep <= 0)
            return kCdcOk;
        const int32_t bx[4] = {c_.nBorderPos_T_X, c_.nBorderPos_L_X, c_.nBorderPos_R_X, c_.nBorderPos_B_X};
        const int32_t by[4] = {c_.nBorderPos_T_Y, c_.nBorderPos_L_Y, c_.nBorderPos_R_Y, c_.nBorderPos_B_Y};
        const RoiPlanes p{in_.pEdgeOrigin, in_.nEdgeWidthStep, in_.pROIOrigin, in_.nROIWidthStep, W_, H_, res_};
        int rc = cdcSetROIBorders(0xF0, 0, p, tan_, 0.02, found_, bx, by);
        if (rc == 1) {
            const int32_t margins[4] = {mT, 0, 0, mB};
            const RoiBorders borders{found_, bx, by, tan_};
            rc = cdcFillROIBorders(0xF0, 0, in_.pSmpImageLum, in_.nSmpWidthStep, p, 0.02, 1, s_.backgroundVal + 9,
                                   margins, &borders);
        } else if (rc == 2) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!! - Reset warning. Continue...\n");
            rc = kCdcOk;
        }
        return rc;
    }

    int finish(int result)
    {
        const int32_t mT = margin(shadow_[0], in_.ShadowT, false);
        const int32_t mL = margin(shadow_[1], in_.ShadowL, c_.nBorderPos_L_X <= 3);
        const int32_t mR = margin(shadow_[2], in_.ShadowR, W_ - c_.nBorderPos_R_X <= 3);
        const int32_t mB = margin(shadow_[3], in_.ShadowB, false);
        const int rcMask = backgroundMask(mT, mB);
        if (rcMask <= 0) return rcMask;
        if (in_.DoErodeDarkBorder == 3 || in_.DoErodeDarkBorder == 4) {
            int32_t cut[4] = {0, 0, 0, 0};
            const int32_t flags[4] = {s_.noShadow[0], s_.noShadow[1], s_.noShadow[2], s_.noShadow[3]};
            CDC_LOG(kCdcLogInner, "[%s:%d] %s cdcCutDarkBorder\n");
            const int rc = cdcCutDarkBorder(in_.DoErodeDarkBorder == 4, &in_, flags, cut, 12, angle_);
            if (rc <= 0) return rc;
            c_.nBorderPos_T_Y += cut[0], c_.nBorderPos_L_X += cut[1];
            c_.nBorderPos_R_X -= cut[2], c_.nBorderPos_B_Y -= cut[3];
            if (carrier_) moveCandidates(cut[1], cut[1], -cut[2], -cut[2]);
        }
        in_.dTopOffset = 0;
        const CroppingInfo searched = c_;
        tbDone_ = int32_t(std::sqrt(float(Sq(c_.nBorderPos_T_Y - c_.nBorderPos_B_Y) +
                                          Sq(c_.nBorderPos_T_X - c_.nBorderPos_B_X)))) >= int32_t(t_.factorA * res_);
        if (tbDone_) topAndBottom(mT, mB);
        lrDone_ = int32_t(std::sqrt(float(Sq(c_.nBorderPos_L_X - c_.nBorderPos_R_X) +
                                          Sq(c_.nBorderPos_L_Y - c_.nBorderPos_R_Y)))) >= int32_t(t_.factorB * res_);
        if (lrDone_) leftAndRight(mL, mR);
        if (!tbDone_ || !lrDone_) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!! Too small document.\n");
            return kTooSmall;
        }
        if (!carrier_) placeOnSource(searched, {mT, mL, mR, mB});
        if (!carrier_) {
            CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcFindBottomCorner\n");
            cdcFindBottomCorner(&in_, &request_, srcW_, srcH_, angle_);
        }
        return result == kCdcWrongParameters ? result : kCdcOk;
    }

    // Moves the left candidates by `left` (or `leftAtSide` for one within 3 pixels of the
    // image side) and the right ones likewise.
    void moveCandidates(int32_t left, int32_t leftAtSide, int32_t right, int32_t rightAtSide)
    {
        for (int i : {kFirstL, kTopGroup, kBottomGroup}) cand_[i] += cand_[i] <= 3 ? leftAtSide : left;
        for (int i : {kFirstR, kTopGroup + 2, kBottomGroup + 2}) cand_[i] += W_ - cand_[i] <= 3 ? rightAtSide : right;
    }

    // The trim of 0.02 inch into the sheet (e) stays in carrier-sheet mode only: on a
    // feeder page the border found is the sheet's edge, and a trim cut its content. Where
    // the sheet goes on past the image there is no edge to trim.
    int32_t trim(int border) const { return carrier_ && !(past_ & border) ? int32_t(res_ * -0.02) : 0; }

    void topAndBottom(int32_t mT, int32_t mB)
    {
        const int32_t eT = trim(kBorderTop), eB = trim(kBorderBottom);
        const double tn = tan_;
        c_.nBorderPos_T_Y = c_.nBorderPos_T_Y - eT - mT;
        c_.nBorderPos_B_Y = c_.nBorderPos_B_Y + mB + eB;
        in_.dTopOffset = -double(eB) / res_ - double(mB) / res_;
        const int32_t xT = int32_t(res_ * in_.ExtraCropT), xB = int32_t(res_ * in_.ExtraCropB);
        if (!carrier_ && xT + xB + c_.nBorderPos_B_Y - c_.nBorderPos_T_Y >= int32_t(t_.factorA * res_)) {
            c_.nBorderPos_T_X += Rnd(sine_ * xT);
            c_.nBorderPos_T_Y -= Rnd(xT * cosine_);
            c_.nBorderPos_B_X -= Rnd(sine_ * xB);
            const int32_t down = Rnd(xB * cosine_);
            c_.nBorderPos_B_Y += down;
            in_.dTopOffset -= double(down) / res_;
        }
        if (angle_ >= 0) {
            c_.nBorderPos_T_Y = std::max(c_.nBorderPos_T_Y, Rnd(c_.nBorderPos_T_X * tn));
            c_.nBorderPos_B_Y = std::min(c_.nBorderPos_B_Y, Rnd((c_.nBorderPos_B_X + 1 - W_) * tn + H_ - 1));
        } else {
            c_.nBorderPos_T_Y = std::max(c_.nBorderPos_T_Y, Rnd((c_.nBorderPos_T_X - W_ + 1) * tn));
            c_.nBorderPos_B_Y = std::min(c_.nBorderPos_B_Y, Rnd(c_.nBorderPos_B_X * tn + H_ - 1));
        }
        if (carrier_) return;
        c_.nBorderPos_T_X = ToSourceX(c_.nBorderPos_T_X), c_.nBorderPos_T_Y = ToSourceY(c_.nBorderPos_T_Y);
        c_.nBorderPos_B_X = ToSourceX(c_.nBorderPos_B_X), c_.nBorderPos_B_Y = ToSourceY(c_.nBorderPos_B_Y);
    }

    void leftAndRight(int32_t mL, int32_t mR)
    {
        const int32_t edge = int32_t(0.15 * res_);
        if (c_.nBorderPos_L_X >= edge) c_.nBorderPos_L_X -= trim(kBorderLeft);
        if (c_.nBorderPos_R_X < W_ - edge) c_.nBorderPos_R_X += trim(kBorderRight);
        c_.nBorderPos_L_X -= mL;
        c_.nBorderPos_R_X += mR;
        if (carrier_) moveCandidates(-mL, -int32_t(res_ * in_.ShadowL), mR, int32_t(res_ * in_.ShadowR));
        const int32_t xL = int32_t(res_ * in_.ExtraCropL), xR = int32_t(res_ * in_.ExtraCropR);
        if (!carrier_ && xL + xR + c_.nBorderPos_R_X - c_.nBorderPos_L_X >= int32_t(t_.factorB * res_)) {
            c_.nBorderPos_L_X -= Rnd(cosine_ * xL);
            c_.nBorderPos_L_Y -= Rnd(xL * sine_);
            c_.nBorderPos_R_X += Rnd(cosine_ * xR);
            c_.nBorderPos_R_Y += Rnd(xR * sine_);
        }
        const double tp = -tan_;
        if (angle_ >= 0) {
            c_.nBorderPos_L_X = std::max(c_.nBorderPos_L_X, Rnd((c_.nBorderPos_L_Y - H_ + 1) * tp));
            c_.nBorderPos_R_X = std::min(c_.nBorderPos_R_X, Rnd(c_.nBorderPos_R_Y * tp + W_ - 1));
        } else {
            c_.nBorderPos_L_X = std::max(c_.nBorderPos_L_X, Rnd(c_.nBorderPos_L_Y * tp));
            c_.nBorderPos_R_X = std::min(c_.nBorderPos_R_X, Rnd((c_.nBorderPos_R_Y - H_ + 1) * tp + W_ - 1));
        }
        if (carrier_) return;
        c_.nBorderPos_L_X = ToSourceX(c_.nBorderPos_L_X), c_.nBorderPos_L_Y = ToSourceY(c_.nBorderPos_L_Y);
        c_.nBorderPos_R_X = ToSourceX(c_.nBorderPos_R_X), c_.nBorderPos_R_Y = ToSourceY(c_.nBorderPos_R_Y);
    }

    // Moves each border by what the source shows between the sheet's edge and the border
    // as the searches found it (`searched`, sample pixels). The requested margins applied
    // since stay; a detected shadow (a negative margin) does not: the edge found in the
    // source is the paper's own, the shadow lies outside it.
    void placeOnSource(const CroppingInfo& searched, const std::array<int32_t, 4>& margins,
                       int borders = kBorderTop | kBorderLeft | kBorderRight | kBorderBottom)
    {
        if (!s_.source.pixels) return;
        const BorderLines found = cdcBorderLinesOf(ToSource(searched), angle_);
        BorderLines edge = found;
        // The outline placed its sides on the source itself. Another border is moved onto
        // the edge the source's profiles show within a fifth of an inch (a cast shadow's
        // width), paper at least two sample steps deep.
        const double scale = std::max(in_.fScaleX, in_.fScaleY);
        const double reach = 0.2 * res_ * scale;
        int moved = (placed_ & borders) == borders ? 0 : cdcRefineBorderLines(s_.source, angle_, reach, 2 * scale, &edge);
        const double sn = std::sin(-angle_ * 0.01745329), cs = std::cos(-angle_ * 0.01745329);
        double* lines[4] = {&edge.top, &edge.left, &edge.right, &edge.bottom};
        for (int k = 0; k < 4; ++k) {
            if (!(placed_ & (1 << k))) continue;
            *lines[k] = (k == 0 || k == 3) ? placeY_[k] * cs - placeX_[k] * sn : placeY_[k] * sn + placeX_[k] * cs;
            moved |= 1 << k;
        }
        // Where the sheet goes on past the image, the edge is the image's own: what the
        // source shows near it is the sheet's content.
        CroppingInfo image = c_;
        image.nBorderPos_T_Y = ToSourceY(std::max(0, topRow_)), image.nBorderPos_L_X = 0;
        image.nBorderPos_R_X = srcW_, image.nBorderPos_B_Y = srcH_;
        const BorderLines imageLines = cdcBorderLinesOf(image, angle_);
        // The part of the sheet the image shows is bounded by its own sides: a rear cut
        // from its front has only its top and left (its other sides are the front's).
        const ImageRectangle shown{0, double(image.nBorderPos_T_Y), double(srcW_), double(srcH_)};
        const int all = kBorderTop | kBorderLeft | kBorderRight | kBorderBottom;
        if (borders != all || !cdcLinesPastTheImage(angle_, past_, shown, &edge)) {
            if (past_ & kBorderTop) edge.top = imageLines.top;
            if (past_ & kBorderLeft) edge.left = imageLines.left;
            if (past_ & kBorderRight) edge.right = imageLines.right;
            if (past_ & kBorderBottom) edge.bottom = imageLines.bottom;
        }
        moved = (moved | past_) & borders;
        // The borders with only the detected shadows taken off, turned into source pixels
        // as the borders were: what lies between them and the borders now is what was
        // requested, exactly as applied (inward for the top and left, outward for the
        // right and bottom, so the sign follows).
        CroppingInfo shadowed = searched;
        if (margins[0] < 0) shadowed.nBorderPos_T_Y -= margins[0];
        if (margins[1] < 0) shadowed.nBorderPos_L_X -= margins[1];
        if (margins[2] < 0) shadowed.nBorderPos_R_X += margins[2];
        if (margins[3] < 0) shadowed.nBorderPos_B_Y += margins[3];
        const BorderLines shadow = cdcBorderLinesOf(ToSource(shadowed), angle_), now = cdcBorderLinesOf(c_, angle_);
        const double c = std::cos(-angle_ * 0.01745329);
        // The points round to the lines; the lines keep their fractions for the output's frame.
        auto shift = [&](int k, double at, double to, double without, double inward) {
            if (!(moved & (1 << k))) return 0;
            c_.dBorderLine[k] = to + at - without;
            c_.nBorderLineSet |= 1 << k;
            return cdcStepOnto(at, to + at - without, c, inward);
        };
        c_.nBorderPos_T_Y += shift(0, now.top, edge.top, shadow.top, 1);
        c_.nBorderPos_L_X += shift(1, now.left, edge.left, shadow.left, 1);
        c_.nBorderPos_R_X += shift(2, now.right, edge.right, shadow.right, -1);
        c_.nBorderPos_B_Y += shift(3, now.bottom, edge.bottom, shadow.bottom, -1);
    }

    CroppingInfo ToSource(CroppingInfo p) const
    {
        for (int32_t* x : {&p.nBorderPos_T_X, &p.nBorderPos_L_X, &p.nBorderPos_R_X, &p.nBorderPos_B_X}) *x = ToSourceX(*x);
        for (int32_t* y : {&p.nBorderPos_T_Y, &p.nBorderPos_L_Y, &p.nBorderPos_R_Y, &p.nBorderPos_B_Y}) *y = ToSourceY(*y);
        return p;
    }

    static int64_t Sq(int64_t v) { return v * v; }
    int32_t ToSourceX(int32_t x) const { return int32_t(float(x) * in_.fScaleX + 0.5f); }
    int32_t ToSourceY(int32_t y) const { return int32_t(float(y - in_.nSmpTopExRows) * in_.fScaleY + 0.5f); }
    int32_t ToSampleX(int32_t x) const { return int32_t(float(x) / in_.fScaleX + 0.5f); }
    int32_t ToSampleY(int32_t y) const { return int32_t(float(y) / in_.fScaleY + 0.5f) + in_.nSmpTopExRows; }

    // The rough box for whatever extent was not established: in source pixels, or in
    // sample pixels in carrier-sheet mode.
    void fallback()
    {
        if (!lrDone_) {
            if (carrier_) {
                const int32_t row = in_.fScaleY > 0 ? int32_t(srcH_ / in_.fScaleY * 0.5) : H_ / 2;
                c_.nBorderPos_L_X = in_.nDocPos_Left, c_.nBorderPos_R_X = in_.nDocPos_Right;
                c_.nBorderPos_L_Y = c_.nBorderPos_R_Y = row;
                cand_[kFirstL] = in_.nDocPos_Left, cand_[kFirstR] = in_.nDocPos_Right;
                sides().store(cand_ + kTopGroup);
                sides().store(cand_ + kBottomGroup);
            } else {
                c_.nBorderPos_L_X = int32_t(float(in_.nDocPos_Left) * in_.fScaleX);
                c_.nBorderPos_R_X = int32_t(float(in_.nDocPos_Right) * in_.fScaleX);
                c_.nBorderPos_L_Y = c_.nBorderPos_R_Y = srcH_ / 2;
            }
        }
        if (!tbDone_) {
            in_.dTopOffset = 0;
            if (carrier_) {
                c_.nBorderPos_T_X = c_.nBorderPos_B_X = in_.fScaleX > 0 ? int32_t(srcW_ / in_.fScaleX * 0.5) : W_ / 2;
                c_.nBorderPos_T_Y = in_.nDocPos_Top, c_.nBorderPos_B_Y = in_.nDocPos_Bottom;
            } else {
                c_.nBorderPos_T_X = c_.nBorderPos_B_X = srcW_ / 2;
                c_.nBorderPos_T_Y = int32_t(float(in_.nDocPos_Top) * in_.fScaleY);
                c_.nBorderPos_B_Y = int32_t(float(in_.nDocPos_Bottom) * in_.fScaleY);
            }
        }
        request_ = 0;
        in_.CsPlaced = CsPlacedEdges{};
        cdcFree(in_.pROI, "pInfo->pROI");
        in_.pROIOrigin = nullptr;
        in_.nROIWidthStep = 0;
    }

    const CropDeskewSide& s_;
    CDCInfo& in_;
    CroppingInfo& c_;
    int32_t* cand_;
    bool carrier_;
    int32_t srcW_, srcH_, W_, H_, res_;
    DetectionThresholds t_;
    double angle_ = 0, sine_ = 0, cosine_ = 1, tan_ = 0;
    int32_t found_[4] = {0, 0, 0, 0}, shadow_[4] = {0, 0, 0, 0};
    bool tbDone_ = false, lrDone_ = false, mirrored_ = false;
    bool angleFromFront_ = false;  // the rear takes its front's angle, mirrored
    int placed_ = 0;  // the borders it placed on the source, kBorderTop ...
    double placeX_[4] = {0, 0, 0, 0}, placeY_[4] = {0, 0, 0, 0};  // a point of each, source pixels
    int32_t request_ = 0;
    int past_ = 0;  // borders beyond which the sheet goes on: kBorderTop ... kBorderBottom
    int32_t topRow_ = 0;  // the image's first row, of this strip's own or carried over
};

}  // namespace

int cdcCropDeskew(const CropDeskewSide& side, CDCInfo* info, int32_t* requestHeight, int32_t sourceWidth,
                  int32_t sourceHeight)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In.\n");
    if (!info) return kCdcWrongParameters;
    WholeDocument doc(side, *info, sourceWidth, sourceHeight);
    const int result = doc.run(requestHeight);
    CDC_LOG(kCdcLogInner, "[%s:%d] %s MSGOut: %d\n", result);
    return result;
}
