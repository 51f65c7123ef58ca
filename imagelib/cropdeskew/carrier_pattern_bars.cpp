// Bar-pattern recognition: find the sheet's top edge line below the top border, sample
// two skewed rows of 1/8-inch cells against a bar threshold from a dark window, and
// slide the two-row template over them in stored and mirrored order.
#include "imagelib/cropdeskew/carrier_pattern_bars.h"

#include <algorithm>
#include <cstdlib>

#include "imagelib/cropdeskew/carrier_bar_family.h"
#include "imagelib/cropdeskew/carrier_recognition_result.h"
#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"

namespace {

// The values that differ between the rules of one family.
struct BarRules {
    const BarFamily* family;
    // Template cells before this one are left out of the correlation.
    int32_t firstCell;
    int32_t minCorrelation;
    // Moves the end where the template starts inwards: the left end in stored order, the right end
    // when mirrored.
    double endOffset;  // inches
    int32_t isCarrierSheet;
};

// What a pass reports back to runBars, which decides from it whether a second pass is needed.
struct PassState {
    bool templateEntered = false;
    bool lineFound = false;
    int32_t isCarrierSheet = 0;
};

struct BarRows {
    int32_t* row[2];  // index -8 .. N + 67 readable
};

// Window mean of step "brightness window"; false when the window is empty.
bool windowMean(const CarrierSkewFrame& f, double depth, double sigma, int32_t* mean)
{
    // The window is 0.4 inch wide and 0.08 inch high, scaled by sigma in height: 80 by 16 pixels
    // at r = 200. Its centre moves sideways with depth to follow the skew.
    const int32_t hw = Rnd(0.2 * f.r);
    const int32_t ya = f.yT + Rnd(depth * f.cs * f.r);
    const int32_t yb = ya + Rnd(sigma * 0.08 * f.r);
    const int32_t xm = f.cx - Rnd(depth * f.sn * f.r);
    const int32_t x0 = std::max(0, xm - hw), x1 = std::min(f.W, xm + hw);
    const int32_t y0 = std::max(0, ya), y1 = std::min(f.Hs, yb);
    if (x0 >= x1 || y0 >= y1) return false;
    int64_t sum = 0;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) sum += f.lum(x, y);
    *mean = int32_t(sum / (int64_t(x1 - x0) * (y1 - y0)));
    return true;
}

struct Counts {
    int32_t bright = 0, transitions = 0;
};

// Samples one row at the given depth into cells and classifies them.
void sampleRow(const CarrierSkewFrame& f, const BarFamily& fam, double depth, int32_t bar, int32_t cellLimit,
               int32_t* cells, Counts& counts)
{
    // Cell width in pixels with 12 fraction bits, so rounding errors don't add up across the row.
    // For r = 200 and cs = 1 it is 25 * 4096 = 102400.
    const int64_t q = Rnd(f.r * f.cs * 0.125 * 4096);
    if (q <= 0) return;
    const int64_t n = (int64_t(f.W) * 4096 - q - 1) / q;
    const int32_t yr = f.yT + Rnd(f.cs * depth * f.r);
    // Starts in the middle of the first cell; the added 2048 is half a pixel, so the shift by 12
    // rounds to the nearest column. With 25-pixel cells and no skew the first column is 13.
    int64_t pos = q / 2 - Rnd(depth * f.sn * f.r * 4096) + 2048;
    int32_t previous = 0, run = 0, longRuns = 0;
    // The cell limit keeps writes inside the row's buffer. At i = 0 the code below reads cell -1,
    // which the padding in front of the row provides.
    for (int64_t i = 0; i < n && i <= cellLimit; ++i, pos += q) {
        const int64_t x = pos >> 12;
        // A skipped cell keeps the 0 from the cleared buffer, which means unknown and adds nothing
        // to the correlation.
        if (x < fam.minX || x >= f.W - 1) continue;
        const int32_t yy = yr + f.shift[x];
        // Leaves room for the second sample, taken 4 lines further down.
        if (yy < 0 || yy >= f.Hs - 4) continue;
        const int32_t xl = int32_t(x) + fam.pairLeft, xr = int32_t(x) + fam.pairRight;
        const int32_t a0 = (f.lum(xl, yy) + f.lum(xr, yy)) >> 1;
        const int32_t a4 = (f.lum(xl, yy + 4) + f.lum(xr, yy + 4)) >> 1;
        // Each sample averages two pixels, and the brighter of the two lines counts, so a speck on
        // one line does not hide a bar.
        const int32_t v = std::max(a0, a4);
        if (v > bar) {
            cells[i] = 1;
            ++counts.bright;
            ++run;
            if (cells[i - 1] != 1) ++counts.transitions;
        } else {
            // A sharp step after a dark cell is an edge, not a bar: that cell is uncertain.
            if (cells[i - 1] == -1 && std::abs(v - previous) > 20) {
                // The current cell is not written either, so both cells end up 0. Example with bar
                // 80: a dark cell of value 40 followed by 65 differs by 25, and both become
                // uncertain.
                cells[i - 1] = 0;
                ++counts.transitions;
            } else {
                cells[i] = -1;
            }
            if (run >= 5) longRuns += run;
            run = 0;
        }
        previous = v;
    }
    // A run that lasts to the end of the row was not closed inside the loop.
    if (run >= 5) longRuns += run;
    // Long bright runs are sheet edges or paper, not bars.
    if (longRuns > 8) counts.bright -= longRuns - 8;
}

// Scores one expected bar with a tolerance of one cell. Bright at its place gives the full weight;
// a bright neighbour does too, except that a dark cell of weight 2 then gives 1. Without a bright
// neighbour an uncertain cell gives 1 for weight 2 and 0 otherwise, and a dark cell costs the
// weight.
int32_t barContribution(const int32_t* row, int32_t at, int32_t weight)
{
    const int32_t e = row[at];
    if (e == 1) return weight;
    if (row[at - 1] == 1 || row[at + 1] == 1) return (e == -1 && weight == 2) ? 1 : weight;
    if (e == 0) return weight == 2 ? 1 : 0;
    return -weight;
}

struct Match {
    int32_t offset = 0;
    int32_t correlation = 0;
    int32_t combined = 0;
    bool mirrored = false;
};

// Q is the correlation over the template cells, S the score of the bars alone. The loose rule lets
// Q fall by up to 6 if the bars fit better: after Q = 110, S = 10 (combined 140), Q = 105, S = 12
// gives 141 and wins. Equal combined values keep the earlier match.
void consider(const BarRules& rules, int32_t K, bool mirrored, int32_t Q, int32_t S, Match& best)
{
    const bool accepted = rules.family->looseAcceptance
                              ? (S > 7 && Q > best.correlation) || (S > 9 && Q >= best.correlation - 6)
                              : S > 9 && Q > best.correlation;
    if (accepted && 3 * S + Q > best.combined) best = Match{K, Q, 3 * S + Q, mirrored};
}

Match matchTemplate(const BarRules& rules, const BarRows& rows, int32_t N)
{
    const BarFamily& fam = *rules.family;
    Match best;
    // Starts at -8 so that a pattern cut off at the left of the sample can still match; the row
    // buffers are readable from there.
    for (int32_t K = -8; K <= N - 1; ++K) {
        int32_t Q = 0, S = 0;
        for (int32_t i = rules.firstCell; i < kBarCells; ++i)
            Q += fam.templ[0][i] * rows.row[0][K + i] + fam.templ[1][i] * rows.row[1][K + i];
        for (int32_t b = 0; b < fam.barCount; ++b)
            S += barContribution(rows.row[fam.bars[b].row], K + fam.bars[b].cell, fam.bars[b].weight);
        consider(rules, K, false, Q, S, best);

        // Mirrored, the template is read from its last cell backwards: cell c falls on K +
        // kBarCells - c in both sums. The match therefore begins one cell later than in stored
        // order.
        Q = S = 0;
        for (int32_t m = 0; m <= kBarCells - 1 - rules.firstCell; ++m)
            Q += fam.templ[0][kBarCells - 1 - m] * rows.row[0][K + 1 + m] +
                 fam.templ[1][kBarCells - 1 - m] * rows.row[1][K + 1 + m];
        for (int32_t b = 0; b < fam.barCount; ++b)
            S += barContribution(rows.row[fam.bars[b].row], K + kBarCells - fam.bars[b].cell, fam.bars[b].weight);
        consider(rules, K, true, Q, S, best);
    }
    return best;
}

// Rounded mean of nw pixels of one line; nw must be above 0 and the range inside the sample, which
// snapToEdge checks first.
int32_t halfMean(const CarrierSkewFrame& f, int32_t from, int32_t nw, int32_t y)
{
    int32_t sum = 0;
    for (int32_t x = from; x < from + nw; ++x) sum += f.lum(x, y);
    return (sum + (nw >> 1)) / nw;
}

// The cell grid is coarse; the sharpest bright/dark step below the end bars gives the
// pattern end to the pixel.
void snapToEdge(const CarrierSkewFrame& f, double sigma, int32_t bar, bool mirrored, CSFound& found)
{
    // Works on the end away from the template's start: the right end in stored order, the left end
    // when mirrored.
    const int32_t X = mirrored ? found.leftX : found.rightX;
    const int32_t Y = mirrored ? found.leftY : found.rightY;
    const int32_t xr = X - Rnd(f.sn * sigma * 0.5 * f.r);
    const int32_t yr = Y + Rnd(f.cs * sigma * 0.5 * f.r);
    const int32_t hl = Rnd(0.1875 * f.r);
    if (yr < 0 || yr >= f.Hs || hl <= 0) return;
    const int32_t nw = Rnd(0.03 * f.r);
    // A step must reach a contrast of 16 to count. The search runs outwards and accepts equal
    // contrast, so of equal steps the farthest wins.
    int32_t contrast = 16, offset = 0;
    bool snapped = false;
    for (int32_t l = 0; l < hl; ++l) {
        for (int32_t u : {xr - l, xr + l}) {
            if (nw <= 0 || u - nw < 0 || u + nw >= f.W) continue;
            const int32_t left = halfMean(f, u - nw, nw, yr), right = halfMean(f, u + 1, nw, yr);
            const int32_t diff = std::abs(left - right);
            // The two means must lie on different sides of the bar threshold; a change of shade
            // within bright or within dark is no edge.
            if (((left > bar) != (right > bar)) && diff >= contrast) {
                contrast = diff;
                offset = u - xr;
                snapped = true;
            }
        }
    }
    if (!snapped) return;
    // The pattern ends 0.04 inch outside the step. At r = 200 an offset of 3 gives 3 + 8 = 11, or
    // 3 - 8 = -5 when mirrored.
    const int32_t delta = mirrored ? offset - Rnd(0.04 * f.r) : offset + Rnd(0.04 * f.r);
    // Both ends move by the same amount, which keeps the width, and the vertical part follows the
    // slope of the skew.
    const int32_t dy = Rnd(delta * f.tn);
    found.leftX += delta, found.rightX += delta;
    found.leftY += dy, found.rightY += dy;
}

struct PassArgs {
    int second, rear, duplex;
};

// Everything after the memory is had: the recognition proper. Returns the finding.
CSFound recognise(const BarRules& rules, const PassArgs& a, CarrierSkewFrame& f, int32_t N, const CDCBackground& bg,
                  BarRows rows, double* sigmaOut, PassState& state)
{
    const BarFamily& fam = *rules.family;
    CSFound none;
    double sigma = 1;
    *sigmaOut = 1;
    // The first pass looks for the edge line around 0.835 inch below the assumed top, the second
    // one around the top itself.
    const double H = 0.835 / f.cs;
    const int32_t from = a.second ? f.yT + Rnd(-(H / 2) / f.cs * f.r) : f.yT + Rnd((0.835 - H / 2) / f.cs * f.r);
    const int32_t to = a.second ? f.yT + Rnd(0.668 / f.cs * f.r) : f.yT + Rnd((0.835 + H / 2) / f.cs * f.r);
    if (from >= to) return none;
    int32_t yF = 0;
    state.lineFound = csFindEdgeLine(f, from, to, &yF);
    if (state.lineFound && !a.second) {
        // Ratio of the measured to the expected distance of the line, used to scale the depths
        // below. At r = 200 and cs = 1, 167 pixels are expected, so a line found at 175 gives
        // about 1.048.
        sigma = (yF - f.yT) / (H * f.r);
        f.yT = yF - Rnd(sigma * 0.835 / f.cs * f.r);
    } else if (state.lineFound) {
        // In the second pass the line found is taken as the top itself, and sigma stays 1.
        f.yT = yF;
    }
    *sigmaOut = sigma;

    int32_t mean = 0;
    if (!windowMean(f, sigma * fam.windowDepth, sigma, &mean)) return none;
    const CdcSide side = cdcSideOf(a.rear);
    const bool dark = (side == CdcSide::Rear ? bg.IsBgValidB : bg.IsBgValidA) &&
                      (side == CdcSide::Rear ? bg.backgroundValB : bg.backgroundValA) <= 24;
    if (!a.second && dark && state.lineFound && mean <= 24) {
        // On a dark backing the found line may be the sheet's lower band edge.
        f.yT = f.yT + Rnd(sigma * 0.835 / f.cs * f.r) - Rnd(H * f.r);
        sigma = 1;
        *sigmaOut = 1;
        if (!windowMean(f, fam.windowDepth, sigma, &mean)) return none;
    }
    // The window should be dark; if its mean plus the family's offset passes 180, the place does
    // not look like the pattern and the search ends.
    const int32_t bar = mean + fam.barOffset;
    if (bar > 180) return none;

    Counts counts;
    for (int row = 0; row < 2; ++row)
        sampleRow(f, fam, sigma * fam.rowDepth[row], bar, N + 67, rows.row[row], counts);
    // The counts cover both rows. This cheap test drops rows with too few or too many bright
    // cells, or too many changes, before the costly matching.
    if (counts.bright < 6 || counts.bright > 27 || counts.transitions > 15) return none;
    state.templateEntered = true;
    // Below -7 the loop in matchTemplate would have no offset to try.
    if (N < -7) return none;

    const Match best = matchTemplate(rules, rows, N);
    if (best.correlation <= rules.minCorrelation) return none;

    CSFound found;
    const double G = rules.endOffset;
    // The end offset applies at the template's start, which is on the left in stored order and on
    // the right when mirrored.
    const double gl = best.mirrored ? 0 : G * f.cs, gr = best.mirrored ? -G * f.cs : 0;
    found.leftX = Rnd(((best.offset + 0.5) * 0.125 * f.cs + gl) * f.r);
    // 68 cells of 1/8 inch are 8.5 inches; the added term brings the width to 8.593. With r = 240,
    // cs = 1, offset 4 and no end offset, left is 4.5 * 30 = 135 and right is 9.093 * 240, rounded
    // to 2182.
    found.rightX = Rnd((((best.offset + 68) * 0.125 + (8.593 - 8.5)) * f.cs + gr) * f.r);
    found.leftY = f.topAt(found.leftX);
    found.rightY = f.topAt(found.rightX);
    found.isCarrierSheet = rules.isCarrierSheet;
    // The family tells which order means inverted, so the result is 1 when exactly one of the two
    // flags is set.
    found.isInvert = best.mirrored != fam.invertWhenStored ? 1 : 0;
    if (fam.edgeSnap) snapToEdge(f, sigma, bar, best.mirrored, found);
    return found;
}

int barPass(const BarRules* rules, const PassArgs& a, const CSOutputs& out, PassState& state, const char* skipName)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    CDCRecordSet& set = cdcSelectedRecordSet();
    CDCInfo& info = set.info;
    const CdcSide side = cdcSideOf(a.rear);
    if (cdcHalf(side, info.nErrorA, info.nErrorB)) return kCdcOk;
    if (!rules) {
        MDBG(kCdcLogCall, "", "", "[%s:%d] %s Skip the recognition of %s of Carrier sheet.\n", VELTRO_HERE, skipName);
        return kCdcOk;
    }
    // As in the band recognition, a 0 already in the output ends the rear call of a duplex sheet.
    if (a.duplex && a.rear && out.IsCarrierSheet && *out.IsCarrierSheet == 0) return kCdcOk;

    CarrierSkewFrame f = csSkewFrame(info, side);
    CSFound found;
    double sigma = 1;
    int result = kCdcOk;
    const bool usable = f.hasSample();
    // Number of 1/8-inch cells across the sample: 1700 pixels at r = 200 and cs = 1 give 68.
    const int32_t N = usable ? Rnd(f.W / double(f.r) / f.cs * 8) : 0;
    {
        CdcWorkBuffer<int32_t> memory("pTemplateMemory");
        // The 96 extra cells give 8 in front of index 0 and reach to N + 87, beyond N + 67, the
        // last cell sampleRow may write.
        const int64_t rowCells = int64_t(N) + 96;
        // One block holds the line shifts for each column, followed by the two rows of cells.
        const uint64_t cells = uint64_t(f.W > 0 ? f.W : 0) + 2 * uint64_t(rowCells > 0 ? rowCells : 0);
        if (usable && !memory.allocate(cells)) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(cells * 4));
            result = kCdcNoMemory;
        } else if (usable) {
            std::fill(memory.p, memory.p + cells, 0);
            csFillShift(f, memory.p);
            BarRows rows{{memory.p + f.W + 8, memory.p + f.W + rowCells + 8}};
            found = recognise(*rules, a, f, N, set.bg, rows, &sigma, state);
        }
    }
    state.isCarrierSheet = found.isCarrierSheet;
    csWriteOutputs(out, found, result, sigma * 0.835, f, info);
    CDC_LOG(kCdcLogInner, "[%s:%d] %s MSGOut: %d\n", result);
    return result;
}

int runBars(const BarRules* rules, const PassArgs& a, const CSOutputs& out, const char* skipName)
{
    PassState first;
    const int result = barPass(rules, a, out, first, skipName);
    if (a.second) return result;
    const bool rearOfDuplex = a.duplex && a.rear;
    // The rear of a duplex sheet is also tried again when a sheet was recognised without an edge
    // line. The code returned is then that of the second pass.
    const bool again = rearOfDuplex ? (!first.templateEntered || !first.lineFound || first.isCarrierSheet == 0)
                                    : first.isCarrierSheet == 0;
    if (!again) return result;
    PassState second;
    return barPass(rules, PassArgs{1, a.rear, a.duplex}, out, second, skipName);
}

}  // namespace

int cdcsCSRecognition_T5(int nIsSecondPass, int nIsRearSide, int nIsDuplex, int CSType, int32_t* IsCarrierSheet,
                         int32_t* IsCSInvert, int32_t* CSLeftX, int32_t* CSLeftY, int32_t* CSRightX,
                         int32_t* CSRightY, double* CSPtnHeight)
{
    static const BarRules rules{&cdcsBarFamilyT5(), 0, 100, 0, 17};
    // Both bits, 16 and 1, must be set.
    const bool enabled = (CSType & 17) == 17;
    return runBars(enabled ? &rules : nullptr, PassArgs{nIsSecondPass, nIsRearSide, nIsDuplex},
                   CSOutputs{IsCarrierSheet, IsCSInvert, CSLeftX, CSLeftY, CSRightX, CSRightY, CSPtnHeight},
                   "Type 5");
}

int cdcsCSRecognition_T1T2(int nIsSecondPass, int nIsRearSide, int nIsDuplex, int CSType, int32_t* IsCarrierSheet,
                           int32_t* IsCSInvert, int32_t* CSLeftX, int32_t* CSLeftY, int32_t* CSRightX,
                           int32_t* CSRightY, double* CSPtnHeight)
{
    // A type of 0 means type 1. If bits 1 and 2 are both set, the values of type 1 apply, but the
    // reported type is still 3.
    const int k = CSType == 0 ? 1 : CSType;
    const bool type1 = k & 1;
    const BarRules rules{&cdcsBarFamilyT1T2(), type1 ? 0 : 1, type1 ? 101 : 99, type1 ? 0 : 0.197, k & 3};
    return runBars((k & 3) ? &rules : nullptr, PassArgs{nIsSecondPass, nIsRearSide, nIsDuplex},
                   CSOutputs{IsCarrierSheet, IsCSInvert, CSLeftX, CSLeftY, CSRightX, CSRightY, CSPtnHeight},
                   "Type 1 & 2");
}

namespace {

// One flag for the whole module, not part of a record set; the two functions below return the
// value they have just stored.
int g_moduleFlag = 0;

}  // namespace

int cdcsSetModuleFlag()
{
    g_moduleFlag = 1;
    return g_moduleFlag;
}

int cdcsClearModuleFlag()
{
    g_moduleFlag = 0;
    return g_moduleFlag;
}
