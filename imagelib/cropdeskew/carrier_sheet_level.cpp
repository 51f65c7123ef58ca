// Sheet level beside the document's bottom.
#include "imagelib/cropdeskew/carrier_sheet_level.h"

#include <algorithm>
#include <cstdlib>

#include "imagelib/cropdeskew/carrier_sheet_edges.h"
#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_rounding.h"

// The sheet's brightness is sampled in two windows either side of the image's middle, near the
// document's bottom, and turned into thresholds and crop decisions. csMeasureSheetLevel settles
// the bottom cut first, since that decides on which side of the border the windows lie, and
// adjusts the side crops last. If nothing can be measured it returns the defaults with check 0 and
// leaves the side crops alone. Only rows are clipped here; the caller must make sure the columns
// fit.
bool csSheetWindowLevel(const CDCInfo& info, int32_t row, int32_t rows, int32_t u, int32_t v, int32_t* level)
{
    // A strongly skewed document ending near the top puts the window above line 0.
    const int32_t first = std::max(row, 0), last = std::min(row + rows, info.SampleHeight);
    if (last <= first || u <= 0) return false;
    const int32_t mid = info.SampleWidth / 2;
    int64_t sum = 0;
    for (int32_t y = first; y < last; ++y) {
        const uint8_t* line = info.pSmpImageLum + int64_t(y) * info.nSmpWidthStep;
        for (int32_t x = mid - v - u; x < mid - v; ++x) sum += line[x];
        for (int32_t x = mid + v; x < mid + v + u; ++x) sum += line[x];
    }
    *level = Rnd(double(sum) / (double(last - first) * 2 * u));
    return true;
}

CsSheetLevel csMeasureSheetLevel(const CDCInfo& info, const CDCBackground& bg, CdcSide side, const CsSkew& k,
                                 CsCropPlan& plan)
{
    CsSheetLevel r;
    const CroppingInfo& c = info.CroppingInfo;
    const int32_t W = info.SampleWidth, H = info.SampleHeight, res = info.SampleResolution;
    const int32_t measured = cdcHalf(side, bg.IsBgValidA, bg.IsBgValidB);
    const int32_t backing = cdcHalf(side, bg.backgroundValA, bg.backgroundValB);
    const int32_t lumDiff =
        cdcHalf(side, bg.BackgroundLumDiffA, bg.BackgroundLumDiffB);
    // Each branch below leaves this flag opposite to plan.cutBottom.
    int32_t& bottomFlag = plan.found[3];
    if (cdcHalf(side, bg.IsLinePairA, bg.IsLinePairB)) {
        if (bg.DoUseBackgroundLum)
            plan.cutBottom = 1, bottomFlag = 0;
        else
            bottomFlag = !plan.cutBottom;
        return r;
    }
    const int32_t u = Rnd(0.1 * res), g = Rnd(0.05 * res), v = Rnd(0.2 * res);
    if (bg.DoUseBackgroundLum && backing > 64 && measured && c.nBorderPos_B_Y > H - g - u)
        plan.cutBottom = 1, bottomFlag = 0;
    else
        bottomFlag = !plan.cutBottom;
    // At resolution 200, u = 20 and v = 40 need more than 120 columns; the bottom decision made
    // above stands either way.
    if (2 * v + 2 * u >= W) return r;

    int32_t w0 = c.nBorderPos_B_Y + Rnd((W / 2 - c.nBorderPos_B_X) * k.t);
    // With the border at row 1000, u = 20 and g = 10, the windows cover rows 970 to 979 when the
    // bottom is cut and 1020 to 1029 otherwise.
    w0 += plan.cutBottom ? -(u + g) : u;
    const int32_t rows = w0 + g > H ? H - w0 : g;
    int32_t level = 0;
    if (rows <= 0 || !csSheetWindowLevel(info, w0, rows, u, v, &level)) return r;

    r.edgeDiff = lumDiff + 32;
    r.levelDiff = lumDiff + 20;
    r.level = level;
    r.check = 1;
    // With 64 or more between backing and sheet, check 0 also makes the border check below a
    // no-op.
    if (measured && std::abs(backing - level) > 63)
        r.check = 0;
    else if (measured && backing <= 23 && level <= 32)
        r.selector = 0x70;  // dark sheet region on a dark backing

    if (!(plan.outLeft && plan.outRight)) {
        // Works on copies, because a side with its out flag set is cropped whatever the
        // measurement says.
        int cropLeft = plan.cropLeft, cropRight = plan.cropRight;
        cdcsCheckCSBackground(&info, r.check, r.level, r.levelDiff, &cropLeft, &cropRight, nullptr, nullptr,
                              Rnd(0.06 * res), g);
        plan.cropLeft = plan.outLeft ? 1 : cropLeft;
        plan.cropRight = plan.outRight ? 1 : cropRight;
        plan.setSideFlags();
        CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: nDoCropLeft=%d\n", plan.cropLeft);
        CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: nDoCropRight=%d\n", plan.cropRight);
    }
    return r;
}
