// The backing's colour cast, level, thresholds and the black-plate test.
#include "imagelib/cropdeskew/backing_level.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "imagelib/cropdeskew/backing_edges.h"
#include "imagelib/cropdeskew/backing_result.h"
#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/model_defaults.h"
#include "imagelib/cropdeskew/sample_resize.h"
#include "imagelib/cropdeskew/ycc_tables.h"

namespace {

#define Finish(rc) cdcBackingResult(rc, kCdcLogInner, __func__)

int NullPointers()
{
    CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters - Null pointers.\n");
    return kCdcWrongParameters;
}

// The window J - 2 .. J + 2 with the largest mean over the bins present; 128 when empty.
int32_t BusiestBin(const uint32_t* hist)
{
    // Starting from sum 0 and count 1 lets an empty histogram keep bin 128, which the caller turns
    // into a step of 0.
    int32_t best = 128;
    uint64_t bestSum = 0, bestCount = 1;
    for (int32_t j = 0; j < 256; ++j) {
        uint64_t sum = 0, count = 0;
        for (int32_t k = std::max(0, j - 2); k <= std::min(255, j + 2); ++k) sum += hist[k], ++count;
        // Cross-multiplying compares two means exactly without dividing. Windows at the ends hold
        // only 3 or 4 bins, so plain sums would not be comparable. On a tie the lower bin stays.
        if (sum * bestCount > bestSum * count) best = j, bestSum = sum, bestCount = count;
    }
    return best;
}

// Takes a colour difference scaled by 1024 to a bin, with neutral in bin 128. The clamp keeps the
// index in range: 131071 gives 127 + 128 = 255, and -131072 gives 0.
int32_t ColourBin(int32_t v) { return v < -131072 ? 0 : (v >= 131072 ? 255 : (v >> 10) + 128); }

// The limits of the threshold search for a sample of w × h.
struct EdgeLimits {
    int32_t E1, E2, E3, E4, E5;
    EdgeLimits(int32_t w, int32_t h)
    {
        // Limits are shares of the pixel count with a floor for small samples. For 850 × 20, n is
        // 17000, so E1 is 27 and E2 is 48.
        const float n = float(w) * float(h);
        // The pixel count less a border, with at least one row. For 850 × 20 it is 842 * 16 =
        // 13472, so E4 is 1078 and E5 is 539. A sample narrower than 8 makes it negative, and the
        // floors of 20 then apply.
        const float mk = float(w - 8) * float(h < 5 ? 1 : h - 4);
        E1 = std::max(20, cdcRoundF(0.0016f * n));
        E2 = std::max(40, cdcRoundF(0.0028f * n));
        E3 = std::max(4, cdcRoundF(0.0005f * n));
        E4 = std::max(20, cdcRoundF(0.08f * mk));
        E5 = std::max(20, cdcRoundF(0.04f * mk));
    }
};

// Mean of the sample (float, rounded); when at most 160, again without the pixels
// farther than 29 from it. False when nothing is left.
bool BackingLevel(const uint8_t* s, int32_t n, int32_t& level)
{
    uint64_t sum = 0;
    for (int32_t i = 0; i < n; ++i) sum += s[i];
    level = cdcRoundF(float(sum) / float(n));
    // A bright mean is taken as it is; only a darker one is measured again without its outliers.
    if (level > 160) return true;
    uint64_t kept = 0, keptSum = 0;
    // With 90 pixels of 100 and 10 of 200 the first mean is 110; the 200s are 90 away and drop
    // out, leaving a level of 100.
    for (int32_t i = 0; i < n; ++i)
        if (std::abs(s[i] - level) <= 29) keptSum += s[i], ++kept;
    // Possible when the values split into far groups: half 0 and half 100 give a mean of 50 with
    // no pixel within 29 of it.
    if (!kept) return false;
    level = cdcRoundF(float(keptSum) / float(kept));
    return true;
}

int32_t ColumnsMean(const uint8_t* s, int32_t w, int32_t h, int32_t from, int32_t count)
{
    uint64_t sum = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = from; x < from + count; ++x) sum += s[int64_t(y) * w + x];
    return cdcRoundF(float(sum) / float(int64_t(count) * h));
}

// The luminance difference search on the backing sample: returns Q (see the callers'
// limits) and the horizontal flag.
struct ThresholdSearch {
    const uint8_t* sample;
    uint8_t* map;
    int32_t w, h, doUseLum, valL, valR, level;
    EdgeLimits lim;

    // Number of flagged pixels for a trial difference d, outside the middle of the sample.
    int32_t count(int32_t d, int32_t across) const
    {
        // cdcGetEdges only ORs flags in, so without clearing, those of the previous trial would be
        // counted again.
        std::memset(map, 0, size_t(w) * h);
        cdcGetEdges(doUseLum, across, sample, map, w, h, w, w, d, valL, valR);
        // Leaves out the middle 44 columns: for w = 850, columns 403 to 446. A sample of 44
        // columns or fewer therefore always counts 0.
        const int32_t leftEnd = std::max(0, (w >> 1) - 22), rightStart = std::min(w, (w >> 1) + 22);
        int32_t n = 0;
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* r = map + int64_t(y) * w;
            for (int32_t x = 0; x < leftEnd; ++x) n += r[x] > 15;
            for (int32_t x = rightStart; x < w; ++x) n += r[x] > 15;
        }
        return n;
    }

    // Raises the trial difference until the backing itself shows few edges, or raising it no
    // longer helps, then adds a margin. It counts with and without the across test, and gives that
    // test up for good when it adds too many flags on a dark backing.
    int32_t run(int32_t& horizontal) const
    {
        // Trials go 8, 10, 12, 14, or 7, 9, 11, 13, 15 after the step down; past those the loop
        // ends with 18 or 19.
        int32_t d = 8, j = 0, once = 0, prevS3 = 0, prevS4 = 0;
        horizontal = 1;
        for (;;) {
            const int32_t S3 = horizontal ? count(d, 1) : 0;
            const int32_t S4 = count(d, 0);
            int32_t X, prev;
            // Above level 96 the across test is always kept. At or below it, the extra flags S3 -
            // S4 must stay within E4, and within the tighter E5 as well when the down test alone
            // finds no more than E3.
            if (horizontal && (level > 96 || (S3 - S4 <= lim.E4 && (S4 > lim.E3 || S3 - S4 <= lim.E5)))) {
                // A first trial with no down flags and few across flags is repeated once with 7;
                // once stops the repeat from looping.
                if (!once && j == 0 && S4 == 0 && S3 <= lim.E5) {
                    --d, once = 1;
                    continue;
                }
                X = S3, prev = prevS3;
            } else {
                // From here on S3 is no longer computed, and the comparison uses the S4 history,
                // which was kept from the first trial on.
                horizontal = 0;
                X = S4, prev = prevS4;
            }
            // Ends when few flags are left or the last raise removed at most 4. The second test
            // needs an earlier trial, hence j > 0.
            if (X <= lim.E1 || (j > 0 && prev - X <= 4)) {
                // The margin depends on the level when the across test is in use. For d = 8, level
                // 200 gives 12, level 120 gives 15 and level 80 gives 17; without the across test
                // it is 11.
                const int32_t Q = !horizontal ? d + 3 : (level <= 96 ? d + 9 : (level <= 160 ? d + 7 : d + 4));
                // With the across test, a result above 20 is not returned and the search goes on.
                if (Q <= 20 || !horizontal) return Q;
            }
            ++j, prevS3 = S3, prevS4 = S4, d += 2;
            if (d + 2 > 17) return d + 2;
        }
    }
};

}  // namespace

int cdcGetWBPoint(const uint8_t* image, int32_t depth, int32_t channels, int32_t channelSeq, int32_t width,
                  int32_t lines, int32_t step, int32_t xResolution, int32_t yResolution, int32_t* cbStepOut,
                  int32_t* crStepOut)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    if (lines < 1 || width < 1 || xResolution < 1 || step < 1 || yResolution < 1) return Finish(kCdcWrongParameters);
    if (!image || !cbStepOut || !crStepOut) return Finish(NullPointers());
    *cbStepOut = *crStepOut = 0;
    CdcPixelLayout px;
    // The outputs are already 0 here, so gray images and unknown layouts report success with no
    // colour correction.
    if (depth != 8 || (channels != 3 && channels != 4) || cdcPixelLayoutOf(depth, channels, channelSeq, px) != kCdcOk)
        return Finish(kCdcOk);
    if (int64_t(step) < int64_t(width) * channels) return Finish(kCdcWrongParameters);
    CdcWorkBuffer<uint32_t> hist("pHistMem");
    // Two histograms in one block: Cb in the first 256 bins, Cr in the rest.
    if (!hist.allocate(512)) return Finish(kCdcNoMemory);
    std::fill(hist.p, hist.p + 512, 0u);
    const CdcYccTables t(px);
    const int32_t band = cdcRoundF(0.5f * float(xResolution));
    // For width 2550 at 300 dpi the band is 150 wide and covers columns 1200 to 1349. An image no
    // wider than the band leaves both histograms empty, so both steps stay 0.
    const int32_t skipFrom = (width >> 1) - (band >> 1), skipTo = skipFrom + band;
    for (int32_t y = 0; y < lines; ++y) {
        const uint8_t* row = image + int64_t(y) * step;
        for (int32_t x = 0; x < width; ++x) {
            if (x >= skipFrom && x < skipTo) continue;
            const uint8_t* p = row + int64_t(x) * channels;
            // Neutral falls into bin 128, so a peak at bin 131 becomes a step of -3 below.
            ++hist.p[ColourBin(t.cbR[p[px.r]] + t.cbG[p[px.g]] + t.cbB[p[px.b]])];
            ++hist.p[256 + ColourBin(t.crR[p[px.r]] + t.crG[p[px.g]] + t.crB[p[px.b]])];
        }
    }
    *cbStepOut = 128 - BusiestBin(hist.p);
    *crStepOut = 128 - BusiestBin(hist.p + 256);
    CDC_LOG(kCdcLogInner, "[%s:%d] %s backgroundWB: CbStep=%d, CrStep=%d\n", *cbStepOut, *crStepOut);
    return Finish(kCdcOk);
}

int cdcGetBackgroundValue(int32_t, int32_t doUseBackgroundLum, int32_t doUseBackgroundChr, int32_t doDetectSide,
                          int32_t cbStep, int32_t crStep, const uint8_t* image, const uint8_t* background,
                          const uint16_t* columnMap, int32_t depth, int32_t channels, int32_t channelSeq,
                          int32_t width, int32_t step, int32_t backgroundWidth, int32_t backgroundStep,
                          int32_t backgroundLines, int32_t xResolution, int32_t yResolution,
                          int32_t* doDetectHorizontalOut, int32_t* isBgValidOut, int32_t* backgroundValOut,
                          int32_t* valLOut, int32_t* valROut, int32_t* lumDiffOut, int32_t* lumVDiffOut,
                          int32_t* chrDiffOut, float* sideShareOut)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    if (!image || !background || !doDetectHorizontalOut || !isBgValidOut || !backgroundValOut || !valLOut ||
        !valROut || !lumDiffOut || !lumVDiffOut || !chrDiffOut || !sideShareOut)
        return Finish(NullPointers());
    // All outputs get start values before anything can fail, so a caller may read them after any
    // later return.
    const int32_t defaultColour = cdcDefaultBackgroundColor(0, 0, 0, 0, nullptr);
    const int32_t defaultDiff = cdcDefaultBackgroundLumDiff(0, 0, 0);
    *doDetectHorizontalOut = 1;
    *isBgValidOut = 0;
    *backgroundValOut = *valLOut = *valROut = defaultColour;
    *lumDiffOut = *lumVDiffOut = defaultDiff;
    *chrDiffOut = 128;
    *sideShareOut = 0;

    // Reduction factors to 100 dpi: 300 dpi gives 3. The limits in pixels below therefore mean the
    // same length at every scan resolution.
    const float xs = float(xResolution) / 100.0f, ys = float(yResolution) / 100.0f;
    int32_t w = 0, h = 0;
    int rc = cdcGetResizeInfo(backgroundWidth, backgroundLines, 0, &w, &h, nullptr, xs, ys);
    if (rc != kCdcOk) return Finish(rc);
    CdcWorkBuffer<uint8_t> sample("pBackgroundScaled"), edges("pBGEdge");
    // The sample and the edge map have the same size and no row padding, so w serves as the step
    // of both.
    if (!sample.allocate(uint64_t(w) * h) || !edges.allocate(uint64_t(w) * h)) return Finish(kCdcNoMemory);
    rc = cdcResize(background, columnMap, sample.p, depth, channels, channelSeq, xs, ys, backgroundWidth,
                   backgroundLines, backgroundStep, w, h, w, 100);
    if (rc != kCdcOk) return Finish(rc);
    const EdgeLimits lim(w, h);

    int32_t level = 0;
    // Failure here does not end the call; the chrominance part below still runs, with the level
    // outputs at their start values.
    if (!BackingLevel(sample.p, w * h, level)) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!! No background!\n");
        rc = kCdcNoBackground;
    } else {
        *isBgValidOut = 1;
        *backgroundValOut = level;
        int32_t valL = level, valR = level;
        if (doDetectSide) {
            // The side levels come from the outer 20 columns, 0.2 inch at 100 dpi, or the whole
            // width if it is narrower. For w = 850 the two strips share 40 / 850, about 0.047.
            const int32_t s = std::min(w, 20);
            valL = ColumnsMean(sample.p, w, h, 0, s);
            valR = ColumnsMean(sample.p, w, h, w - s, s);
            *sideShareOut = float(2 * s) / float(w);
        }
        *valLOut = valL, *valROut = valR;
        int32_t horizontal = 1;
        // The search uses the side levels for the end-column test, so they must be measured first.
        const int32_t Q = ThresholdSearch{sample.p, edges.p, w, h, doUseBackgroundLum, valL, valR, level, lim}.run(horizontal);
        *doDetectHorizontalOut = horizontal;
        // Results up to 18 are accepted, 19 and 20 only if the across test survived. An accepted
        // 12 gives a luminance difference of 12 with side detection or 14 without, and a vertical
        // one of 15.
        if (Q > 20 || ((Q == 19 || Q == 20) && !horizontal)) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!! Detect Lum background difference failed!\n");
            rc = kCdcNoBackground;
        } else {
            *lumDiffOut = doDetectSide ? Q : std::min(Q + 2, 20);
            *lumVDiffOut = Q + 3;
        }
    }

    // Works on the rows of image, not background, so it takes its own reduced size from width.
    if (doUseBackgroundChr && (channels == 3 || channels == 4)) {
        int32_t cw = 0, ch = 0;
        rc = cdcGetResizeInfo(width, backgroundLines, 0, &cw, &ch, nullptr, xs, ys);
        if (rc != kCdcOk) return Finish(rc);
        CdcWorkBuffer<uint8_t> chr("pBackgroundChr"), chrEdges("pBGEdgeChr");
        if (!chr.allocate(uint64_t(cw) * ch) || !chrEdges.allocate(uint64_t(cw) * ch)) return Finish(kCdcNoMemory);
        rc = cdcResizeChrominance(image, nullptr, chr.p, cbStep, crStep, depth, xs, ys, channels, channelSeq, width,
                                  backgroundLines, step, cw, ch, cw, 100);
        if (rc != kCdcOk) return Finish(rc);
        const int32_t E2 = lim.E2;
        int32_t prevJ = 0, c = 6;
        // The first trial, 6, only supplies a count to compare with. With a limit of 48 and counts
        // 60, 45 and 43, trial 7 still drops by 15 and goes on; trial 8 drops by 2 and ends the
        // loop, giving a difference of 11.
        for (; c <= 13; ++c) {
            // Flags left from the lower trial would stay in the map and the count could never
            // fall.
            std::memset(chrEdges.p, 0, size_t(cw) * ch);
            cdcGetEdgesChrominance(chr.p, chrEdges.p, cw, ch, cw, cw, c);
            int32_t J = 0;
            for (int64_t i = 0; i < int64_t(cw) * ch; ++i) J += chrEdges.p[i] > 15;
            if (c != 6 && J <= E2 && prevJ - J <= 4) break;
            prevJ = J;
        }
        // c passes 13 only when no trial was accepted; the chrominance difference then keeps its
        // start value of 128.
        if (c > 13) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!! Detect Chr background difference failed!\n");
            rc = kCdcNoBackground;
        } else {
            *chrDiffOut = c + 3;
        }
    }
    return Finish(rc);
}

int cdcCheckBlackBackground(const uint8_t* image, int32_t depth, int32_t channels, int32_t channelSeq, int32_t width,
                            int32_t lines, double bandRatio, double darkShare, int32_t step, int32_t xResolution,
                            int32_t yResolution, int32_t* isBgValidOut, int32_t* backgroundValOut,
                            int32_t* valLOut, int32_t* valROut, int32_t blackLevel, int32_t margin)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    if (xResolution < 50 || yResolution < 50 || width < 1 || lines < 1 || step < 1) return Finish(kCdcWrongParameters);
    if (!image || !isBgValidOut || !backgroundValOut || !valLOut || !valROut) return Finish(NullPointers());
    CdcPixelLayout px;
    // An unsupported layout reports success and leaves the outputs as they were, like an image
    // without a black plate.
    if (cdcPixelLayoutOf(depth, channels, channelSeq, px) != kCdcOk) return Finish(kCdcOk);
    if (int64_t(step) < int64_t(width) * channels) return Finish(kCdcWrongParameters);
    const CdcYccTables t(px);
    // Band depths in pixels: 0.02 inch at 300 dpi is 6. Capping them at the image size keeps the
    // mirrored rows and columns in range.
    const int32_t r = std::min(lines, int32_t(double(yResolution) * bandRatio + 0.5));
    const int32_t c = std::min(width, int32_t(double(xResolution) * bandRatio + 0.5));
    // Pixels slightly above the black level still count, but their mean must reach it: with 24 and
    // 9, values up to 33 are counted and the mean may be at most 24.
    const int32_t darkLimit = blackLevel + margin;
    int64_t count = 0, sum = 0;
    auto take = [&](int32_t y, int32_t x) {
        const int32_t v = t.y(image + int64_t(y) * step + int64_t(x) * channels);
        if (v <= darkLimit) ++count, sum += v;
    };
    // The corners are visited by both passes, and need below counts them twice as well, so the
    // share stays consistent.
    for (int32_t y = 0; y < r; ++y)
        for (int32_t x = 0; x < width; ++x) take(y, x), take(lines - 1 - y, x);
    for (int32_t y = 0; y < lines; ++y)
        for (int32_t x = 0; x < c; ++x) take(y, x), take(y, width - 1 - x);
    // For 2550 × 60 with bands of 6 and a share of 0.6: 2 * (360 + 15300) = 31320 visits, so more
    // than 18792 must be dark.
    const int64_t need = int64_t(2.0 * double(int64_t(c) * lines + int64_t(r) * width) * darkShare + 0.5);
    // With too few dark pixels the outputs are not touched. Past this test count is at least 1, so
    // the mean below never divides by zero.
    if (count > need) {
        const int32_t mean = int32_t((sum + count / 2) / count);
        if (mean <= blackLevel) {
            *isBgValidOut = 1;
            *backgroundValOut = *valLOut = *valROut = mean;
            CDC_LOG(kCdcLogInner, "[%s:%d] %s pnDoGetBackground[0]=%d\n", 1);
            CDC_LOG(kCdcLogInner, "[%s:%d] %s pnBackgroundVal[0]=%d\n", mean);
            CDC_LOG(kCdcLogInner, "[%s:%d] %s pnBackgroundValL[0]=%d\n", mean);
            CDC_LOG(kCdcLogInner, "[%s:%d] %s pnBackgroundValR[0]=%d\n", mean);
        } else {
            *isBgValidOut = 0;
        }
    }
    return Finish(kCdcOk);
}
