// Final crop geometry in carrier-sheet mode.
#include "imagelib/cropdeskew/carrier_geometry.h"

#include <algorithm>
#include <cmath>

#include "imagelib/cropdeskew/border_lines.h"
#include "imagelib/cropdeskew/border_refinement.h"
#include "imagelib/cropdeskew/bottom_corner.h"
#include "imagelib/cropdeskew/carrier_crop_frame.h"
#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_rounding.h"
#include "imagelib/cropdeskew/dark_border_cut.h"

namespace {

constexpr int kTooSmall = 2;

class CarrierGeometry {
public:
    CarrierGeometry(CDCInfo& info, CdcSide side, bool sheet)
        : info_(info), c_(info.CroppingInfo), side_(side), k_(csSideAngle(info, side)),
          entryTB_(CsTopBottom::of(info)), entryLR_(CsLeftRight::of(info.CroppingInfo)),
          res_(info.SampleResolution), W_(info.SampleWidth), H_(info.SampleHeight),
          minW_(sheet ? 1.0 : double(0.8f)), minH_(sheet ? double(0.9f) : double(0.8f)), sheet_(sheet)
    {
    }

    // A rear cropped from its front: the front's box mirrored, or the side's own scaled.
    int referFront(bool sheet, int32_t margin, int32_t srcWidth, int32_t srcLines, int32_t* requestHeight)
    {
        c_.nBorderLineSet = 0;
        if (sheet) {
            // The front's box already holds the margin.
            const CroppingInfo& f = info_.CsFrontCroppingInfo;
            c_.nBorderPos_T_X = srcWidth - f.nBorderPos_T_X, c_.nBorderPos_T_Y = f.nBorderPos_T_Y;
            c_.nBorderPos_L_X = srcWidth - f.nBorderPos_R_X, c_.nBorderPos_L_Y = f.nBorderPos_R_Y;
            c_.nBorderPos_R_X = srcWidth - f.nBorderPos_L_X, c_.nBorderPos_R_Y = f.nBorderPos_L_Y;
            c_.nBorderPos_B_X = srcWidth - f.nBorderPos_B_X, c_.nBorderPos_B_Y = f.nBorderPos_B_Y;
            info_.dTopOffset = info_.dCsTopOffsetFront;
            *requestHeight = info_.nCsRequestHeightFront;
            csDetectFailed(info_, side_) = info_.nErrorA;
            return kCdcOk;
        }
        if (mirrorOnSource(srcWidth)) return kCdcOk;
        // The engine mirrored the front's sample box onto this side.
        const int past = pastBorders(srcLines);
        scale();
        extendPast(past, srcWidth, srcLines);
        if (margin > 0) {
            const double f = double(info_.fScaleX) * margin;
            grow(Rnd(k_.c * f), Rnd(k_.s * f), double(res_) * info_.fScaleX);
        }
        return kCdcOk;
    }

    int own(int erodeMode, const int32_t* doCut, int32_t margin, int32_t srcWidth, int32_t srcLines,
            int32_t* requestHeight)
    {
        c_.nBorderLineSet = 0;
        int result = kCdcOk;
        bool checked = true;
        if (erodeMode == 3 || erodeMode == 4) {
            CDC_LOG(kCdcLogInner, "[%s:%d] %s cdcCutDarkBorder\n");
            int32_t cut[4] = {0, 0, 0, 0};
            result = cdcCutDarkBorder(erodeMode == 4, &info_, doCut, cut, 12, k_.a);
            if (result < 1) {
                csDetectFailed(info_, side_) = 1;
                entryTB_.restore(info_);
                entryLR_.restore(c_);
                checked = false;
            } else {
                c_.nBorderPos_T_Y += cut[0], c_.nBorderPos_L_X += cut[1];
                c_.nBorderPos_R_X -= cut[2], c_.nBorderPos_B_Y -= cut[3];
            }
        }
        bool sized = false;
        if (checked) {
            const bool vertical = topAndBottom();
            const bool horizontal = leftAndRight();
            sized = vertical && horizontal;
            if (!sized) {
                csDetectFailed(info_, side_) = 1;
                CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!! Too small document.\n");
                if (!horizontal) entryLR_.restore(c_);
                if (!vertical) entryTB_.restore(info_);
                result = kTooSmall;
            } else {
                csDetectFailed(info_, side_) = 0;
            }
        }
        const int past = pastBorders(srcLines);
        if (margin > 0) grow(Rnd(k_.c * margin), Rnd(k_.s * margin), res_);
        const PlacedEdges placed = placedEdges(past);
        scale();
        extendPast(past, srcWidth, srcLines);
        if (sized) {
            // A rear whose box the engine mirrored from its front's, read as its own: the
            // front's mirrored on the source, or the engine's mirror as it stands.
            if (info_.CsPlaced.mirroredFront && !sheet_) mirrorOnSource(srcWidth);
            else onto(placed), keepLines(placed);
            cdcFindBottomCorner(&info_, requestHeight, srcWidth, srcLines, k_.a);
        }
        return result;
    }

private:
    // A bottom the sheet runs past lies on the image's last sample row, up to a sample
    // step above the source's end (a strip cut through the sheet): the source's rows
    // below it are the sheet's too. A page whose padded end the sample left out ends
    // where the sample does. Likewise the source's columns right of the last sample
    // column's start. The borders (kBorderRight, kBorderBottom) to take to the source's
    // end, found in sample pixels.
    int pastBorders(int32_t srcLines) const
    {
        int past = 0;
        if ((info_.nBorderPast & kBorderBottom) && c_.nBorderPos_B_Y >= H_ - 1 &&
            toSourceY(H_) + Rnd(info_.fScaleY) >= srcLines)
            past |= kBorderBottom;
        if ((info_.nBorderPast & kBorderRight) && c_.nBorderPos_R_X >= W_ - 1) past |= kBorderRight;
        return past;
    }
    // Takes those borders to the source's end, once in source pixels.
    void extendPast(int past, int32_t srcWidth, int32_t srcLines)
    {
        if (past & kBorderBottom) c_.nBorderPos_B_Y += std::max(0, srcLines - toSourceY(H_ - 1));
        if (past & kBorderRight) c_.nBorderPos_R_X += std::max(0, srcWidth - toSourceX(W_ - 1));
    }

    // Vertical size check, extra crop and clamping; false when too low.
    bool topAndBottom()
    {
        const int32_t minH = int32_t(minH_ * res_);
        if (csTopBottomDistance(c_) < minH) return false;
        const int32_t wT = int32_t(info_.ExtraCropT * res_), wB = int32_t(info_.ExtraCropB * res_);
        if (c_.nBorderPos_B_Y - c_.nBorderPos_T_Y + wT + wB >= minH) {
            c_.nBorderPos_T_Y -= Rnd(k_.c * wT), c_.nBorderPos_T_X += Rnd(k_.s * wT);
            c_.nBorderPos_B_X -= Rnd(k_.s * wB);
            const int32_t down = Rnd(k_.c * wB);
            c_.nBorderPos_B_Y += down;
            info_.dTopOffset -= double(down) / res_;
        }
        const double t = k_.t;
        const bool rising = k_.a >= 0;
        c_.nBorderPos_T_Y = std::max(c_.nBorderPos_T_Y, Rnd((rising ? c_.nBorderPos_T_X : c_.nBorderPos_T_X - W_ + 1) * t));
        c_.nBorderPos_B_Y = std::min(
            c_.nBorderPos_B_Y, Rnd((rising ? c_.nBorderPos_B_X + 1 - W_ : c_.nBorderPos_B_X) * t + H_ - 1));
        return true;
    }

    // Horizontal size check, extra crop and clamping; false when too narrow.
    bool leftAndRight()
    {
        const int32_t minW = int32_t(minW_ * res_);
        if (csLeftRightDistance(c_) < minW) return false;
        const int32_t wL = int32_t(info_.ExtraCropL * res_), wR = int32_t(info_.ExtraCropR * res_);
        if (c_.nBorderPos_R_X - c_.nBorderPos_L_X + wL + wR >= minW) {
            c_.nBorderPos_L_X -= Rnd(k_.c * wL), c_.nBorderPos_L_Y -= Rnd(k_.s * wL);
            c_.nBorderPos_R_X += Rnd(k_.c * wR), c_.nBorderPos_R_Y += Rnd(k_.s * wR);
        }
        const double tp = -k_.t;
        const bool rising = k_.a >= 0;
        c_.nBorderPos_L_X =
            std::max(c_.nBorderPos_L_X, Rnd((rising ? c_.nBorderPos_L_Y - H_ + 1 : c_.nBorderPos_L_Y) * tp));
        c_.nBorderPos_R_X = std::min(
            c_.nBorderPos_R_X, Rnd((rising ? c_.nBorderPos_R_Y : c_.nBorderPos_R_Y - H_ + 1) * tp + W_ - 1));
        return true;
    }

    // Every side of the box out by the margin along the skew (a across, b along).
    void grow(int32_t a, int32_t b, double linesPerInch)
    {
        c_.nBorderPos_T_Y -= a, c_.nBorderPos_T_X += b;
        c_.nBorderPos_L_X -= a, c_.nBorderPos_L_Y -= b;
        c_.nBorderPos_R_X += a, c_.nBorderPos_R_Y += b;
        c_.nBorderPos_B_X -= b, c_.nBorderPos_B_Y += a;
        info_.dTopOffset -= a / linesPerInch;
    }

    // The front's final box mirrored onto this side and moved by where the side's own top
    // and left edges lie against the front's top and right edges mirrored, in source
    // pixels: a sample step's move of the engine's mirror is no move of the sheet. Where
    // this side's edge and the front's are not both placed on the source (or both past the
    // image), or lie further apart than the engine's mirror moves, false: that mirror
    // stands.
    bool mirrorOnSource(int32_t srcWidth)
    {
        const CsPlacedEdges &own = info_.CsPlaced, &front = info_.CsFrontPlaced;
        const CsSkew f(front.angle);
        // Its top and right mirrored: the top's line moves by the width's share, the right
        // turns into a left.
        double shift[2] = {0, 0};
        const int mine[2] = {kBorderTop, kBorderLeft}, theirs[2] = {kBorderTop, kBorderRight};
        const double mirrored[2] = {front.line[0] + srcWidth * f.s, srcWidth * f.c - front.line[2]};
        const double at[2] = {own.line[0], own.line[1]};
        for (int k = 0; k < 2; ++k) {
            if ((own.past & mine[k]) && (front.past & theirs[k])) continue;
            if (!(own.borders & mine[k]) || !(front.borders & theirs[k])) return false;
            shift[k] = at[k] - mirrored[k];
            if (std::fabs(shift[k]) > 0.4 * res_ * (k ? info_.fScaleX : info_.fScaleY)) return false;
        }
        // Moved across the top by u and across the left by p.
        const double u = shift[0], p = shift[1];
        const int32_t dx = Rnd(p * k_.c - u * k_.s), dy = Rnd(p * k_.s + u * k_.c);
        const CroppingInfo& b = info_.CsFrontCroppingInfo;
        c_.nBorderPos_T_X = srcWidth - b.nBorderPos_T_X + dx, c_.nBorderPos_T_Y = b.nBorderPos_T_Y + dy;
        c_.nBorderPos_L_X = srcWidth - b.nBorderPos_R_X + dx, c_.nBorderPos_L_Y = b.nBorderPos_R_Y + dy;
        c_.nBorderPos_R_X = srcWidth - b.nBorderPos_L_X + dx, c_.nBorderPos_R_Y = b.nBorderPos_L_Y + dy;
        c_.nBorderPos_B_X = srcWidth - b.nBorderPos_B_X + dx, c_.nBorderPos_B_Y = b.nBorderPos_B_Y + dy;
        // The front's lines mirrored and moved alike, when the angles are mirrors.
        c_.nBorderLineSet = 0;
        if (std::fabs(k_.a + front.angle) > 1e-9) return true;
        const int from[4] = {0, 2, 1, 3};
        const double by[4] = {u + srcWidth * f.s, p + srcWidth * f.c, p + srcWidth * f.c, u + srcWidth * f.s};
        const double sign[4] = {1, -1, -1, 1};
        for (int k = 0; k < 4; ++k) {
            if (!(b.nBorderLineSet & (1 << from[k]))) continue;
            c_.dBorderLine[k] = sign[k] * b.dBorderLine[from[k]] + by[k];
            c_.nBorderLineSet |= 1 << k;
        }
        return true;
    }

    // The sheet's edges the detection placed on the source (none inside a carrier sheet,
    // nor where the sheet runs past the image), each with what was added to its border
    // since in sample pixels (trims, margins, cuts), in source pixels: where the border
    // goes instead of its sample point's step.
    struct PlacedEdges {
        int borders = 0;
        double line[4] = {0, 0, 0, 0};
    };
    PlacedEdges placedEdges(int past) const
    {
        PlacedEdges p;
        if (sheet_) return p;
        const CsPlacedEdges& e = info_.CsPlaced;
        p.borders = e.borders & ~past;
        const BorderLines now = cdcBorderLinesOf(cdcRowsFromStripStart(c_, info_.nSmpTopExRows), k_.a);
        const double at[4] = {now.top, now.left, now.right, now.bottom};
        for (int k = 0; k < 4; ++k) {
            const double scale = (k == 0 || k == 3) ? info_.fScaleY : info_.fScaleX;
            p.line[k] = e.line[k] + (at[k] - e.sampleLine[k]) * scale;
        }
        return p;
    }
    // Moves the borders, in source pixels, onto those edges.
    void onto(const PlacedEdges& p)
    {
        const BorderLines now = cdcBorderLinesOf(c_, k_.a);
        if (p.borders & kBorderTop) c_.nBorderPos_T_Y += cdcStepOnto(now.top, p.line[0], k_.c, 1);
        if (p.borders & kBorderLeft) c_.nBorderPos_L_X += cdcStepOnto(now.left, p.line[1], k_.c, 1);
        if (p.borders & kBorderRight) c_.nBorderPos_R_X += cdcStepOnto(now.right, p.line[2], k_.c, -1);
        if (p.borders & kBorderBottom) c_.nBorderPos_B_Y += cdcStepOnto(now.bottom, p.line[3], k_.c, -1);
    }

    // The borders' lines with the fractions their points cannot hold, for the output laid
    // out about the sheet's centre, when all four edges were placed on the source.
    void keepLines(const PlacedEdges& p)
    {
        if (sheet_ || p.borders != (kBorderTop | kBorderLeft | kBorderRight | kBorderBottom)) return;
        for (int k = 0; k < 4; ++k) c_.dBorderLine[k] = p.line[k];
        c_.nBorderLineSet = p.borders;
    }

    // Rounded to the nearest source pixel on both sides of 0: a merge's margin takes the
    // box past the image's top and left, and the slot takes that margin off again whole.
    static int32_t nearest(float v) { return int32_t(std::floor(double(v) + 0.5)); }
    int32_t toSourceX(int32_t x) const { return nearest(float(x) * info_.fScaleX); }
    int32_t toSourceY(int32_t y) const { return nearest(float(y - info_.nSmpTopExRows) * info_.fScaleY); }
    void scale()
    {
        for (int32_t* x : {&c_.nBorderPos_T_X, &c_.nBorderPos_L_X, &c_.nBorderPos_R_X, &c_.nBorderPos_B_X})
            *x = toSourceX(*x);
        for (int32_t* y : {&c_.nBorderPos_T_Y, &c_.nBorderPos_L_Y, &c_.nBorderPos_R_Y, &c_.nBorderPos_B_Y})
            *y = toSourceY(*y);
    }

    CDCInfo& info_;
    CroppingInfo& c_;
    const CdcSide side_;
    const CsSkew k_;
    const CsTopBottom entryTB_;
    const CsLeftRight entryLR_;
    const int32_t res_, W_, H_;
    const double minW_, minH_;
    const bool sheet_;
};


}  // namespace

int cdcsSetCSParameters(int nIsRearSide, int IsCarrierSheet, int IsCSInvert, int nIsMergeMode, int nDoErodeDarkBorder,
                        const int32_t* pnDoCut, double dMergeMargin, int nSrcWidth, int nSrcLines,
                        int32_t* pnRequestHeight)
{
    (void)IsCSInvert;
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    CDCInfo& info = cdcSelectedRecordSet().info;
    const CdcSide side = cdcSideOf(nIsRearSide);
    const bool sheet = IsCarrierSheet != 0;
    const int32_t margin = nIsMergeMode ? int32_t(info.SampleResolution * dMergeMargin) : 0;
    int32_t requestHeight = 0;
    CarrierGeometry g(info, side, sheet);
    int result;
    if (nIsRearSide && info.nCSTerminateState == 0 && info.DoCropReferFront) {
        result = g.referFront(sheet, margin, nSrcWidth, nSrcLines, &requestHeight);
    } else {
        result = g.own(nDoErodeDarkBorder, pnDoCut, margin, nSrcWidth, nSrcLines, &requestHeight);
    }
    if (pnRequestHeight) *pnRequestHeight = requestHeight;
    if (!nIsRearSide && info.DoCropReferFront) {
        info.CsFrontCroppingInfo = info.CroppingInfo;
        info.dCsTopOffsetFront = info.dTopOffset;
        info.nCsRequestHeightFront = requestHeight;
    }
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: Deskewing-Angle=%f\n", csSideAngle(info, side));
    CS_LOG_BORDER_POINTS("Out", info.CroppingInfo);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: nRequestHeight=%d\n", requestHeight);
    CDC_LOG(kCdcLogInner, "[%s:%d] %s MSGOut: %d\n", result);
    return result;
}
