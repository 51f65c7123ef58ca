// Dark-border cutting on the sample image.
#include "imagelib/cropdeskew/dark_border_cut.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/cdc_rounding.h"

namespace {

// Measures how many sample pixels of darkness lie along each detected border, counted from the
// border line inward. The corners and the skew angle become one scan per edge, all in the same
// along/across form, so one routine serves horizontal and vertical borders. It samples a band that
// follows the skew into a map of bright and dark cells, closes small gaps, then counts consecutive
// rows that hold a long enough dark run.
constexpr uint8_t kDarkLimit = 135;
// Marks cells with no sample behind them. Being non-zero it counts as dark, so a border line that
// leaves the picture does not break a run.
constexpr int32_t kOutside = 128;
constexpr int kTooSmall = 2;

// The band map of one edge: D rows by L positions with an m-cell margin all round.
struct BandMap {
    int32_t* cells;
    int32_t rows, positions, margin, stride;

    int32_t& at(int32_t j, int32_t i) { return cells[(j + margin) * stride + i + margin]; }
};

// Closing: m dilations then m erosions over the inner cells, each pass reading a copy.
void Close(BandMap& band, int32_t* copy, int64_t cellCount)
{
    // Margin 2 makes four passes: a bright gap 4 positions wide through the whole band is filled
    // for good, while one of 5 keeps a single zero column after dilation and grows back in the
    // middle rows. With margin 0 nothing runs; the neighbour reads below need at least one margin
    // cell.
    for (int pass = 0; pass < 2 * band.margin; ++pass) {
        // Reading the copy limits each pass to one cell of spread. Margin cells are not rewritten
        // and stay at kOutside, so erosion does not start from the map's rim.
        std::copy(band.cells, band.cells + cellCount, copy);
        const bool dilate = pass < band.margin;
        for (int32_t j = 0; j < band.rows; ++j)
            for (int32_t i = 0; i < band.positions; ++i) {
                const int64_t c = int64_t(j + band.margin) * band.stride + i + band.margin;
                const int32_t five[5] = {copy[c], copy[c - 1], copy[c + 1], copy[c - band.stride],
                                         copy[c + band.stride]};
                int32_t any = 0;
                bool zero = false;
                for (int32_t v : five) any |= v, zero = zero || v == 0;
                band.cells[c] = (!dilate && zero) ? 0 : any;
            }
    }
}

// Longest run of non-zero cells over begin .. end - 1; positions off the map count.
int32_t LongestRun(BandMap& band, int32_t row, int32_t begin, int32_t end)
{
    int32_t best = 0, run = 0;
    for (int32_t i = begin; i < end; ++i) {
        // The range tests come first because begin and end may lie outside the map.
        const bool dark = i < 0 || i >= band.positions || band.at(row, i) != 0;
        run = dark ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

}  // namespace

int cdcCutBorderIndep(int32_t* cutLength, const DarkEdgeScan& e)
{
    CDC_LOG(kCdcLogDetail, "[%s:%d] %s In\n");
    // Across shift per position in fixed point: with fixShift 16 and an angle of -1 degree it is
    // 1144, so 100 positions further along, the line lies (32768 + 114400) >> 16 = 2 pixels
    // further across.
    const int32_t slope = Rnd(double(1 << e.fixShift) * std::tan(-e.angle * 0.01745329));
    if (e.end <= e.begin) {
        CDC_LOG(kCdcLogDetail, "[%s:%d] %s Small image. Skip the procedure.\n");
        if (cutLength) *cutLength = 0;
        return kCdcOk;
    }
    if (!e.image || !cutLength || e.stepAlong == 0 || e.stepAcross == 0 || e.depth < 1 || e.alongLimit < 1 ||
        e.acrossLimit < 1 || e.fixShift < 1 || e.fixShift > 24 || e.morph < 0) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong arg.\n");
        return kCdcWrongParameters;
    }
    const int32_t m = e.morph, L = e.alongLimit, D = e.depth;
    const int64_t stride = L + 2 * m;
    const int64_t mapCells = stride * (D + 2 * m);
    CdcWorkBuffer<int32_t> posMem("pnPosMem");
    if (!posMem.allocate(uint64_t(stride * (D + 2 * m + 2)))) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n",
                unsigned(stride * (D + 2 * m + 2) * 4));
        return kCdcNoMemory;
    }
    std::fill(posMem.p, posMem.p + mapCells, kOutside);
    int32_t* line = posMem.p + mapCells;
    std::fill(line, line + 2 * stride, 0);
    const int32_t half = 1 << (e.fixShift - 1);
    for (int32_t i = 0; i < L; ++i)
        line[i] = e.refAcross + int32_t((int64_t(half) + int64_t(i - e.refAlong) * slope) >> e.fixShift);

    BandMap band{posMem.p, D, L, m, int32_t(stride)};
    for (int32_t j = 0; j < D; ++j)
        for (int32_t i = std::max(e.begin, 0); i < std::min(e.end, L); ++i) {
            const int32_t a = line[i] + j * e.depthDir;
            // Skipped cells keep kOutside, as do positions before begin or from end on.
            if (a < 0 || a >= e.acrossLimit) continue;
            band.at(j, i) = e.image[int64_t(i) * e.stepAlong + int64_t(a) * e.stepAcross] <= kDarkLimit ? 1 : 0;
        }
    if (m > 0) {
        CdcWorkBuffer<int32_t> morphMem("pnMorphMem");
        if (!morphMem.allocate(uint64_t(mapCells))) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n",
                    unsigned(mapCells * 4));
            return kCdcNoMemory;
        }
        Close(band, morphMem.p, mapCells);
    }

    // Rows before skip are not tested, and the first row without a long enough run ends the count.
    int32_t rows = 0;
    while (e.skip + rows < D && LongestRun(band, e.skip + rows, e.begin, e.end) >= e.minRun) ++rows;
    int32_t cut = 0;
    // The untested rows and one extra row are cut as well: depth 20, skip 2 and 3 dark rows give
    // 6. A band dark to its last row gives 21, which maxCut then lowers, to 12 at 100 dpi.
    if (rows > 0) cut = (e.skip + rows < D) ? e.skip + rows + 1 : D + 1;
    cut = std::min(cut, e.maxCut);
    *cutLength = cut;
    CDC_LOG(kCdcLogDetail, "[%s:%d] %s pnCutLength[0]: %d\n", cut);
    CDC_LOG(kCdcLogDetail, "[%s:%d] %s MSGOut: %d\n", kCdcOk);
    return kCdcOk;
}

int cdcCutDarkBorder(int32_t useSideFlags, const CDCInfo* info, const int32_t* sides, int32_t* cuts,
                     int32_t fixShift, double angle)
{
    CDC_LOG(kCdcLogCall, "[%s:%d] %s In\n");
    auto done = [](int result) {
        CDC_LOG(kCdcLogCall, "[%s:%d] %s MSGOut: %d\n", result);
        return result;
    };
    if (!cuts || !info || (useSideFlags && !sides)) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong arg.\n");
        return done(kCdcWrongParameters);
    }
    const int32_t S = info->SampleResolution;
    const int32_t W = info->SampleWidth, H = info->SampleHeight;
    const int32_t smallest = int32_t(0.8f * float(S) + 0.5f);
    if (!info->pSmpImageOrg || W < smallest || H < smallest || info->nSmpWidthStep < W) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!! Too small document.\n");
        return done(kTooSmall);
    }
    const CroppingInfo& c = info->CroppingInfo;
    const int32_t depth = Rnd(0.2 * S), skip = Rnd(0.02 * S), maxCut = Rnd(0.12 * S);
    const bool narrow = c.nBorderPos_R_X - c.nBorderPos_L_X < Rnd(5.0 * S);
    const bool low = c.nBorderPos_B_Y - c.nBorderPos_T_Y < Rnd(6.0 * S);
    // Short sides get a shorter run and smaller end trims. At 100 dpi an unskewed document 400
    // wide is scanned over 340 positions and needs a run of 70; one 120 wide leaves 60 positions,
    // so its top and bottom cuts are 0.
    const int32_t runH = narrow ? Rnd(0.7 * S) : Rnd(1.5 * S), endH = narrow ? Rnd(0.3 * S) : Rnd(0.8 * S);
    const int32_t runV = low ? Rnd(0.7 * S) : Rnd(1.5 * S), endV = low ? Rnd(0.3 * S) : Rnd(0.8 * S);
    // Along the direction (co, s) the neighbour lands at a + ((b - a) × co + (p - q) × s) × co,
    // which expands to the formula in project. At angle 0 that is just b.
    const double phi = -angle * 0.01745329, s = std::sin(phi), co = std::cos(phi);
    const double ss = s * s, cc = co * co, sc = s * co;
    // The projection of a neighbouring corner onto the edge line: the reference corner's
    // along a, the neighbour's along b, and the across difference p - q.
    auto project = [&](int32_t a, int32_t b, int32_t p, int32_t q) { return Rnd(a * ss + b * cc + (p - q) * sc); };
    // Left and right swap steps and limits and negate the angle, because a rotation that raises y
    // along a row lowers x down a column; their p - q is therefore reference minus neighbour. The
    // skip value also serves as morph.
    const int32_t stride = info->nSmpWidthStep;
    const uint8_t* img = info->pSmpImageOrg;
    // top, left, right, bottom
    const DarkEdgeScan edges[4] = {
        {img, c.nBorderPos_T_X, c.nBorderPos_T_Y,
         project(c.nBorderPos_T_X, c.nBorderPos_L_X, c.nBorderPos_L_Y, c.nBorderPos_T_Y) + endH,
         project(c.nBorderPos_T_X, c.nBorderPos_R_X, c.nBorderPos_R_Y, c.nBorderPos_T_Y) - endH, angle, skip, 1, 1,
         stride, W, H, depth, fixShift, skip, runH, maxCut},
        {img, c.nBorderPos_L_Y, c.nBorderPos_L_X,
         project(c.nBorderPos_L_Y, c.nBorderPos_T_Y, c.nBorderPos_L_X, c.nBorderPos_T_X) + endV,
         project(c.nBorderPos_L_Y, c.nBorderPos_B_Y, c.nBorderPos_L_X, c.nBorderPos_B_X) - endV, -angle, skip, 1,
         stride, 1, H, W, depth, fixShift, skip, runV, maxCut},
        {img, c.nBorderPos_R_Y, c.nBorderPos_R_X,
         project(c.nBorderPos_R_Y, c.nBorderPos_T_Y, c.nBorderPos_R_X, c.nBorderPos_T_X) + endV,
         project(c.nBorderPos_R_Y, c.nBorderPos_B_Y, c.nBorderPos_R_X, c.nBorderPos_B_X) - endV, -angle, skip, -1,
         stride, 1, H, W, depth, fixShift, skip, runV, maxCut},
        {img, c.nBorderPos_B_X, c.nBorderPos_B_Y,
         project(c.nBorderPos_B_X, c.nBorderPos_L_X, c.nBorderPos_L_Y, c.nBorderPos_B_Y) + endH,
         project(c.nBorderPos_B_X, c.nBorderPos_R_X, c.nBorderPos_R_Y, c.nBorderPos_B_Y) - endH, angle, skip, -1, 1,
         stride, W, H, depth, fixShift, skip, runH, maxCut},
    };
    // Collected here first, so a failing edge leaves the caller's cuts untouched; edges switched
    // off report 0.
    int32_t found[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        if (useSideFlags && sides[k] == 0) continue;
        const int rc = cdcCutBorderIndep(&found[k], edges[k]);
        if (rc < 1) return done(rc);
    }
    for (int k = 0; k < 4; ++k) {
        cuts[k] = found[k];
        CDC_LOG(kCdcLogCall, "[%s:%d] %s pnDoCutSize[%d]: %d\n", k, found[k]);
    }
    return done(kCdcOk);
}
