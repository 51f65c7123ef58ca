// Band-pattern recognition: count dark pixels per column along skewed lines inside the
// band, then slide a box of the band's width, with dark-penalising guards on both sides.
#include "imagelib/cropdeskew/carrier_pattern_band.h"

#include <algorithm>

#include "imagelib/cropdeskew/carrier_recognition_result.h"
#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"

namespace {

// Number of columns judged on each side of the box, and also the padding at both ends of the
// projection buffer.
constexpr int32_t kGuard = 8;

// Column projection of dark pixels; false when too few lines are dark across the band.
bool projectBand(const CarrierSkewFrame& f, int32_t Wp, int32_t* proj, int32_t* minRows)
{
    // The rows lie between 0.06 and 0.415 inch below the sheet top. With r = 200 and cs = 1 that
    // is 71 lines, of which 60 must be dark.
    const int32_t ys = f.yT + Rnd(0.06 * f.cs * f.r), ye = f.yT + Rnd(0.415 * f.cs * f.r);
    const int32_t lines = ye - ys;
    *minRows = Rnd(lines * 0.85);
    // The test below is strict: for a band 800 pixels wide, 720 dark pixels still make a bad line
    // and 721 a good one.
    const int32_t minDark = Rnd(0.9 * Wp);
    int32_t notGood = 0;
    for (int32_t y = ys; y < ye; ++y) {
        // The start column moves with the depth to follow the skewed sheet; o can have either
        // sign, so both ends are clipped to the sample.
        const int32_t o = -Rnd((y - f.yT) * f.tn);
        int32_t dark = 0;
        for (int32_t x = std::max(o, 0); x < std::min(o + f.W, f.W); ++x) {
            const int32_t yy = y + f.shift[x];
            if (yy < 0 || yy >= f.Hs || f.lum(x, yy) > 33) continue;
            ++proj[x];
            ++dark;
        }
        if (dark <= minDark) ++notGood;
    }
    return lines - notGood >= *minRows;
}

// Scores each box position by its dark columns minus its light ones; light guard columns add to
// the score and dark ones take away, so the score peaks where the box edges meet the band edges.
CSFound findBand(CarrierSkewFrame& f, double Wb, int32_t CSType, int32_t* proj)
{
    CSFound none;
    const int32_t Wp = Rnd(Wb * f.cs * f.r);
    int32_t minRows = 0;
    if (!projectBand(f, Wp, proj, &minRows)) return none;
    for (int32_t x = 0; x < f.W; ++x) proj[x] = proj[x] >= minRows ? 1 : -1;
    CDC_LOG(kCdcLogDetail, "[%s:%d] %s Compare.\n");

    // Columns outside the sample count as 0, so a band cut off by the sample's edge is neither
    // rewarded nor punished for the lost part.
    auto at = [&](int32_t x) { return x >= 0 && x < f.W ? proj[x] : 0; };
    const int32_t thr = Rnd(0.95 * Wp);
    int32_t bestValue = 0, bestK = 0;
    // At the last k, thr - 7 columns still overlap the sample and 8 light guards on the left can
    // add 8, which gives thr + 1, the lowest score accepted below. Further right no box could
    // pass.
    for (int32_t k = -kGuard; k <= f.W + 7 - thr; ++k) {
        int32_t value = 0;
        for (int32_t x = k; x < k + Wp; ++x) value += at(x);
        for (int32_t g = 1; g <= kGuard; ++g) value -= at(k - g) + at(k + Wp - 1 + g);
        // The strict comparison keeps the leftmost of equally good positions.
        if (value > bestValue) bestValue = value, bestK = k;
    }
    if (bestValue <= thr) return none;
    CSFound found;
    found.leftX = bestK;
    found.rightX = bestK + Wp;
    found.leftY = f.topAt(bestK);
    found.rightY = f.topAt(bestK + Wp);
    // Keeps the bits 1, 4 and 8 of the requested type and drops the others.
    found.isCarrierSheet = CSType & 13;
    return found;
}

}  // namespace

int cdcsCSRecognition_T3T4(int nIsRearSide, int nIsDuplex, int CSType, int32_t* IsCarrierSheet, int32_t* IsCSInvert,
                           int32_t* CSLeftX, int32_t* CSLeftY, int32_t* CSRightX, int32_t* CSRightY,
                           double* CSPtnHeight)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    CDCInfo& info = cdcSelectedRecordSet().info;
    const CdcSide side = cdcSideOf(nIsRearSide);
    CarrierSkewFrame f = csSkewFrame(info, side);
    if (cdcHalf(side, info.nErrorA, info.nErrorB)) return kCdcOk;
    // Type 3 needs both bits 1 and 4, type 4 just bit 8. If both are enabled, type 3 and its width
    // of 8.593 inches win.
    const bool type3 = (CSType & 5) == 5;
    if (!type3 && !(CSType & 8)) {
        CDC_LOG(kCdcLogCall, "[%s:%d] %s Skip the recognition of Type 3 & 4 of Carrier sheet.\n");
        return kCdcOk;
    }
    // Here the output is also an input: a 0 already in it ends the rear call of a duplex sheet
    // with the outputs unchanged.
    if (nIsDuplex && nIsRearSide && IsCarrierSheet && *IsCarrierSheet == 0) return kCdcOk;

    const CSOutputs out{IsCarrierSheet, IsCSInvert, CSLeftX, CSLeftY, CSRightX, CSRightY, CSPtnHeight};
    CSFound found;
    int result = kCdcOk;
    const bool usable = f.hasSample();
    {
        CdcWorkBuffer<int32_t> shift("pnPosShiftT");
        CdcWorkBuffer<int32_t> projection("pTemplateMemory");
        if (usable && !shift.allocate(uint64_t(f.W))) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(f.W) * 4u);
            result = kCdcNoMemory;
        } else if (usable) {
            std::fill(shift.p, shift.p + f.W, 0);
            csFillShift(f, shift.p);
            CDC_LOG(kCdcLogDetail, "[%s:%d] %s Get the sample bar positions of Carrier sheet patterns.\n");
            // Refines the sheet top: the edge is expected 0.475 inch below it and searched 0.04
            // inch to either side. Without a hit the earlier estimate stays in use.
            int32_t yF = 0;
            if (csFindEdgeLine(f, f.yT + Rnd(0.435 / f.cs * f.r), f.yT + Rnd(0.515 / f.cs * f.r), &yF))
                f.yT = yF - Rnd(0.475 / f.cs * f.r);
            // A sample of 6 inches or less is too narrow for the band and counts as nothing found.
            if (f.W > Rnd(6 * f.cs * f.r)) {
                if (!projection.allocate(uint64_t(f.W) + 2 * kGuard)) {
                    CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n",
                            (unsigned(f.W) + 2 * kGuard) * 4u);
                    result = kCdcNoMemory;
                } else {
                    // projectBand adds to the cells, so they must start at 0.
                    std::fill(projection.p, projection.p + f.W + 2 * kGuard, 0);
                    CDC_LOG(kCdcLogDetail, "[%s:%d] %s Get sample projection.\n");
                    found = findBand(f, type3 ? 8.593 : 8.396, CSType, projection.p + kGuard);
                }
            }
        }
    }
    // Also reached without a usable sample or after a failed allocation; found then still holds
    // its defaults.
    csWriteOutputs(out, found, result, 0.475, f, info);
    CDC_LOG(kCdcLogInner, "[%s:%d] %s MSGOut: %d\n", result);
    return result;
}
