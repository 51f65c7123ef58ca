// Expected document band inside a carrier sheet.
#include "imagelib/cropdeskew/carrier_document_band.h"

#include <cmath>
#include <cstdlib>

#include "imagelib/cropdeskew/carrier_side_candidates.h"
#include "imagelib/cropdeskew/cdc_rounding.h"

int32_t CsExpectedBottom::rowAt(int32_t x, double t) const { return by + Rnd((x - bx) * t); }

int32_t csShiftTopBelowPattern(CroppingInfo& c, const CsSkew& k, int32_t res, double ptnHeight)
{
    const int32_t p = Rnd(res * ptnHeight);
    c.nBorderPos_T_X -= Rnd(k.s * p);
    c.nBorderPos_T_Y += Rnd(k.c * p);
    return p;
}

CsExpectedBottom csExpectedBottom(const CroppingInfo& c, const CsSkew& k, int32_t H, int32_t res, int isA5Sheet)
{
    const int32_t k6 = Rnd(6.2 * res), k12 = Rnd(12.59 * res), q = Rnd(0.25 * res);
    const int32_t band = Rnd(q / std::fabs(k.c));
    // The line a 6.2-inch document would end on, at the bottom point's column.
    const int32_t yK = c.nBorderPos_T_Y + Rnd(k.c * k6) + Rnd((c.nBorderPos_B_X - c.nBorderPos_T_X + Rnd(k.s * k6)) * k.t);
    const bool longSample = yK < H && double(H - yK) / res >= 4.0;
    CsExpectedBottom e;
    if (c.nBorderPos_B_Y < yK - band)
        e.length = k6;
    else if (c.nBorderPos_B_Y >= yK + band)
        e.length = k12;
    else
        e.length = isA5Sheet ? k6 : k12;
    if (longSample) e.length = k12;
    const int32_t d = e.length - q;
    e.bx = c.nBorderPos_T_X - Rnd(k.s * d);
    e.by = c.nBorderPos_T_Y + Rnd(k.c * d);
    return e;
}

namespace {

// One side point: outside the band from below the pattern to the expected bottom it takes
// the alternative border; in the upper half of a pattern height below the top it moves
// down along the edge. Returns whether it was outside.
bool placeSidePoint(int32_t& x, int32_t& y, int32_t& prevX, int32_t altX, const CroppingInfo& c, const CsSkew& k,
                    const CsExpectedBottom& e, int32_t halfPattern)
{
    const int32_t pT = c.nBorderPos_T_Y - Rnd((c.nBorderPos_T_X - x) * k.t);
    const int32_t pB = e.rowAt(x, k.t);
    if (y < pT || y >= pB) {
        x = altX;
        return true;
    }
    if (y < pT + halfPattern) {
        const int32_t m = halfPattern + Rnd(std::abs(y - pT) * k.c);
        x -= Rnd(k.s * m);
        prevX -= Rnd(k.s * m);
        y += Rnd(k.c * m);
    }
    return false;
}

}  // namespace

CsSheetEnds csSheetEndsFor(bool mirrored, int32_t W, int32_t shiftX, const CsSheetEnds& stored)
{
    if (!mirrored) return stored;
    return {shiftX + W - stored.rx, stored.ry, shiftX + W - stored.lx, stored.ly};
}

CsCropPlan csPlanInsideSheet(CDCInfo& info, const CsSkew& k, const CsBandInput& in, int32_t patternLines,
                             double* remainLength)
{
    CroppingInfo& c = info.CroppingInfo;
    const CsExpectedBottom e = csExpectedBottom(c, k, in.H, in.res, in.isA5Sheet);
    CsCropPlan plan;
    plan.ends = in.ends;
    const int32_t h2 = patternLines / 2;
    plan.outLeft = placeSidePoint(c.nBorderPos_L_X, c.nBorderPos_L_Y, csPrevBorderL(info), csAltBorderL(info), c, k,
                                  e, h2);
    plan.outRight = placeSidePoint(c.nBorderPos_R_X, c.nBorderPos_R_Y, csPrevBorderR(info), csAltBorderR(info), c, k,
                                   e, h2);

    // A side border less than half an inch inside the pattern end is the sheet's edge.
    const int32_t hh = Rnd(0.5 * in.res);
    const CsSheetEnds& m = plan.ends;
    if (plan.outLeft)
        plan.cropLeft = 1;
    else if (in.passCrop)
        plan.cropLeft = 0;
    else
        plan.cropLeft = c.nBorderPos_L_X < m.lx + Rnd(k.c * hh) - Rnd((c.nBorderPos_L_Y - Rnd(hh * k.s) - m.ly) * k.t);
    if (plan.outRight)
        plan.cropRight = 1;
    else if (in.passCrop)
        plan.cropRight = 0;
    else
        plan.cropRight =
            !(c.nBorderPos_R_X < m.rx - Rnd(k.c * hh) - Rnd((c.nBorderPos_R_Y + Rnd(hh * k.s) - m.ry) * k.t));
    plan.setSideFlags();

    const int32_t yB = e.rowAt(c.nBorderPos_B_X, k.t);
    if (c.nBorderPos_B_Y < yB) {
        plan.cutBottom = 0;
        *remainLength = double(yB - c.nBorderPos_B_Y) / in.res;
    } else {
        plan.cutBottom = 1;
        info.dTopOffset += double(c.nBorderPos_B_Y - yB) / in.res;
        c.nBorderPos_B_Y = yB;
    }
    return plan;
}
