// Border searches inside the carrier sheet.
#include "imagelib/cropdeskew/carrier_border_searches.h"

#include "imagelib/cropdeskew/bottom_corner.h"
#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_rounding.h"
#include "imagelib/cropdeskew/side_borders.h"
#include "imagelib/cropdeskew/top_bottom_borders.h"

namespace {

// The values every search inside the sheet shares, at the sample resolution.
struct SearchValues {
    int32_t e8, eop, m216, e4, a4, a7, a15, q24, a9, v, g, g6;
    int32_t lrShadow, tbShadow, darkBacking;
};

SearchValues searchValues(const CsSearchInput& in)
{
    const CDCInfo& info = *in.info;
    const CDCBackground& bg = *in.bg;
    const int32_t res = info.SampleResolution;
    const int32_t measured = cdcHalf(in.side, bg.IsBgValidA, bg.IsBgValidB);
    const int32_t backing = cdcHalf(in.side, bg.backgroundValA, bg.backgroundValB);
    const bool erode = info.DoErodeDarkBorder == 1 || info.DoErodeDarkBorder == 2;
    SearchValues s;
    s.e8 = Rnd(0.08 * res);
    // The half is cut to a whole number before doubling, so the result is even: at 75 dpi with a
    // gap of 0.2, 37.5 becomes 37 and then 74, not 75.
    s.eop = int32_t((0.3 + in.gap) * res) * 2;
    s.m216 = int32_t(2.1600000858306885 * res);
    s.e4 = Rnd(0.04 * res);
    const double k = cdcHalf(in.side, bg.DoDetectHorizontalA, bg.DoDetectHorizontalB) ? 0.4 : 0.25;
    // e8 already contains the resolution, so a4 and a7 grow with its square. At 100 dpi e8 is 8,
    // a7 about 320, and a4 about 240, or 384 when horizontal detection is on.
    s.a4 = Rnd(k * s.e8 * 1.2000000476837158 * res);
    s.a7 = Rnd(0.4 * s.e8 * res);
    s.a15 = Rnd(0.15 * s.a7);
    s.q24 = Rnd(0.24 * res);
    s.a9 = Rnd(s.a7 * 0.7 * s.q24 / s.e8);
    s.v = Rnd(0.2 * res);
    s.g = Rnd(0.05 * res);
    s.g6 = Rnd(0.06 * res);
    s.lrShadow = (erode || measured) ? 1 : info.DoKeepShadow;
    // The side searches need only a measured backing to force 1 here; top and bottom also need it
    // brighter than 96. Erosion forces both.
    s.tbShadow = (erode || (backing > 96 && measured)) ? 1 : info.DoKeepShadow;
    s.darkBacking = (!measured || backing <= 96) ? 1 : 0;
    return s;
}

TopBottomSearchArgs topBottomArgs(const SearchValues& s, const CDCInfo& info, const CsSkew& k, const int32_t* profile)
{
    // The initialiser is positional, so it depends on the field order of TopBottomSearchArgs; the
    // assignments below overwrite some of these values by name.
    TopBottomSearchArgs a{0xC0, 0, info.DoKeepShadow, k.t, 0, 0, 0, 0, profile, 12, 3, 0, s.e8, s.e8, 0, s.a7,
                          s.a15, s.q24, s.a9, s.e4, s.g6, s.e4, 10, 18, 16, 40, 3};
    a.cornerTracing = 1;
    a.cosine = k.c;
    a.keepSideShadow = s.tbShadow;
    a.runLength = s.v;
    a.sideMismatch = a.sideStart = 2 * s.e8;
    a.sideProfileBefore = 1, a.sideStart2 = 5;
    a.tracingTolerance = a.cornerMarginBase = s.e4;
    a.sideShadowMinimum = s.g, a.sideMismatchHigh = s.v;
    return a;
}

}  // namespace

int csSearchBordersAgain(const CsSearchInput& in, const CsSkew& k, CsCropPlan& plan)
{
    CDCInfo& info = *in.info;
    const int32_t W = info.SampleWidth, H = info.SampleHeight;
    const SearchValues s = searchValues(in);
    int result = kCdcOk;
    // A positive result never replaces what is stored, so a failure survives later successes: -2
    // followed by 1 stays -2. A later failure does replace an earlier one.
    auto combine = [&result](int rc) {
        if (rc <= 0) result = rc;
    };

    // The profile buffer holds W entries for the top, H for the left, H for the right and W for
    // the bottom. With W 800 and H 1000 these begin at 0, 800, 1800 and 2800.
    SideSearchArgs side{in.selector, 128, s.lrShadow, k.a, k.t, 0.1f, in.gap, 0.3, 0.6, in.profiles + W, 12,
                        s.eop + H, 2, s.m216, 3, s.e8, s.e8, 0, s.a4, 2 * s.e8, 1, s.e4, s.e4, 18, 16, 40};
    if (plan.cropLeft) combine(cdcCroppingLeft(side, &info, &plan.found[1], &plan.shadow[1]));
    // The right search reuses the left one's arguments and needs only its own profile. The found
    // and shadow slots run top, left, right, bottom.
    side.compensation = in.profiles + W + H;
    if (plan.cropRight) combine(cdcCroppingRight(side, &info, &plan.found[2], &plan.shadow[2]));
    const CroppingInfo& c = info.CroppingInfo;
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Ing: Cropping-Info->nBorderPos_L_X=%d\n", c.nBorderPos_L_X);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Ing: Cropping-Info->nBorderPos_L_Y=%d\n", c.nBorderPos_L_Y);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Ing: Cropping-Info->nBorderPos_R_X=%d\n", c.nBorderPos_R_X);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Ing: Cropping-Info->nBorderPos_R_Y=%d\n", c.nBorderPos_R_Y);

    TopBottomSearchArgs tb = topBottomArgs(s, info, k, in.profiles);
    if (in.searchTop) combine(cdcCroppingTop(tb, &info, plan.found, plan.shadow));
    if (plan.cutBottom) {
        // These are set after the top search has run, so the gap, start margin and centre skip
        // apply to the bottom alone.
        tb.noBorderShadow = info.DoKeepShadow;
        tb.gap = in.gap, tb.startMargin = 0.3;
        tb.centreSkip = s.darkBacking, tb.centreHalfWidth = s.e4;
        tb.compensation = in.profiles + W + 2 * H;
        combine(cdcCroppingBottom(tb, &info, plan.found, plan.shadow));
    } else {
        // An earlier failure stands: the corner trace cannot make a failed search good.
        combine(cdcDetectBottomCorner(0xC0, &info, plan.found, info.pEdgeOrigin, W, H, k.t, info.nEdgeWidthStep, 12,
                                      s.e8, s.v));
    }
    return result;
}
