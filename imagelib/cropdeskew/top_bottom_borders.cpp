// Top and bottom border sweeps.
#include "imagelib/cropdeskew/top_bottom_borders.h"

#include <algorithm>
#include <cstdlib>

#include "imagelib/cropdeskew/border_corners.h"
#include "imagelib/cropdeskew/border_shadow.h"
#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"

namespace {

// Finds the top or bottom border of a document by moving a line with the page's slope across the
// edge map, one row at a time, and counting the columns with an edge near it. Recent row counts
// are kept in a history, and the sweep stops when their total or their running balance passes a
// threshold. The border then goes into CroppingInfo, after an optional shadow measurement and
// before optional corner tracing. If nothing is found, the position from preprocessing is used.
// The top has to be searched first, because the bottom sweep measures its distance from the stored
// top border.
constexpr int32_t kShadowProfileBefore = 5;  // profile samples outside the border

class TopBottomSearch {
public:
    TopBottomSearch(const TopBottomSearchArgs& a, CDCInfo& info, bool top)
        : a_(a), in_(info), top_(top), W_(info.SampleWidth), H_(info.SampleHeight), res_(info.SampleResolution),
          run_(a.runLength)
    {
    }

    // Clears only the entry of its own side, 0 for top and 3 for bottom, so the results of an
    // earlier search for the other side survive. It does so before the checks, which means a
    // failed call also reports nothing found.
    int run(int32_t* found, int32_t* shadow)
    {
        const int own = top_ ? 0 : 3;
        found[own] = 0, shadow[own] = 0;
        // The limits on fractionBits keep 1 << fractionBits within 32 bits and its half, used for
        // rounding, above zero.
        if (a_.shadowColumns < 1 || a_.depth < 1 || a_.history < 1 || !in_.pEdgeOrigin || W_ <= 0 || H_ <= 0 ||
            !a_.compensation || a_.fractionBits < 1 || a_.fractionBits > 24) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Wrong parameters.\n");
            return kCdcWrongParameters;
        }
        CdcWorkBuffer<int32_t> memory("pnMemory");
        // Hit columns, line offsets, count history, then the side-shadow rows and offsets.
        const int64_t entries = 2 * int64_t(W_) + 2 * a_.history + a_.depth + H_;
        if (!memory.allocate(uint64_t(entries))) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(entries * 4));
            return kCdcNoMemory;
        }
        std::fill(memory.p, memory.p + entries, 0);
        // All four arrays are parts of the local buffer and are usable only during this call.
        // scratch_ gets the remaining depth + H_ entries for the corner tracing.
        list_ = memory.p, item_ = list_ + W_, hist_ = item_ + W_, scratch_ = hist_ + 2 * a_.history;
        const int32_t F = 1 << a_.fractionBits;
        // Row offset of the line at each column, in fixed point and zero at the centre. With width
        // 800, slope 0.01 and 16 fraction bits, s is 655, and the offsets run from -4 at column 0
        // to 4 at column 799.
        const int32_t s = int32_t(F * a_.tan + 0.5);
        for (int32_t x = 0; x < W_; ++x)
            item_[x] = int32_t((int64_t(F / 2) - int64_t(W_ / 2) * s + int64_t(x) * s) >> a_.fractionBits);
        if (a_.centreSkip) {
            // The skipped band includes both ends: width 800 and half width 50 leave out columns
            // 350 to 449. Without centreSkip the initial bounds 1 and 0 match no column.
            skipLo_ = std::max(0, W_ / 2 - a_.centreHalfWidth);
            skipHi_ = std::min(W_, W_ / 2 + a_.centreHalfWidth) - 1;
        }
        const int rc = top_ ? sweepTop(found, shadow) : sweepBottom(found, shadow);
        return rc;
    }

private:
    bool hit(int32_t x, int32_t y) const { return (in_.pEdgeOrigin[int64_t(y) * in_.nEdgeWidthStep + x] & a_.edgeMask) != 0; }
    bool skipped(int32_t x) const { return x >= skipLo_ && x <= skipHi_; }

    // Shifts the count history one row older and notes the oldest row above the row
    // threshold and the strongest recent row; returns the value that left.
    int32_t shiftHistory()
    {
        // hist_[i] is the count from i rows ago, and slot 0 is filled by the caller once the row
        // is counted. The history must be shifted before that, or the newest count would be lost.
        const int32_t h2 = 2 * a_.history;
        const int32_t leaving = hist_[h2 - 1];
        for (int32_t i = h2 - 1; i >= 1; --i) hist_[i] = hist_[i - 1];
        noted_ = 0, maxIndex_ = 0, maxValue_ = -1;
        for (int32_t i = h2 - 1; i >= 1 && !noted_; --i)
            if (hist_[i] > a_.rowThreshold) noted_ = i + 1;
        // The comparison is strict, so among equal counts the most recent row wins.
        for (int32_t i = a_.history - 1; i >= 1; --i)
            if (hist_[i] > maxValue_) maxValue_ = hist_[i], maxIndex_ = i + 1;
        return leaving;
    }
    // How many rows to step back when the running balance, not the total, stopped the sweep, since
    // the edge then began some rows earlier. If the oldest row above the threshold is hist_[3],
    // the result is 4, one row outside it.
    int32_t back(int32_t lineHits) const
    {
        if (noted_) return noted_;
        if (lineHits > a_.rowThreshold) return 1;
        return lineHits > maxValue_ ? 1 : maxIndex_;
    }
    // Sums the newest counts over at most depth rows, limited to the history's length, and adds
    // the compensation. The sum is kept in 64 bits and capped instead of wrapping.
    int32_t total(int32_t compSum) const
    {
        int64_t t = compSum;
        for (int32_t i = 0; i < std::min(a_.depth, 2 * a_.history); ++i) t += hist_[i];
        return int32_t(std::min<int64_t>(t, INT32_MAX));
    }
    // Keeps the sweep 0.8 inch away from the far side. With 100 rows an inch, 1000 rows and a
    // document from 100 to 900, the top sweep stops at 820 and the bottom sweep at 180. On a
    // sample too short for this margin, nearly all rows are swept.
    int32_t stopRow(bool top) const
    {
        const int32_t d = int32_t(float(res_) * 0.800000011920929f);
        const bool tall = int32_t(4.0 * res_) < in_.nDocPos_Bottom - in_.nDocPos_Top;
        if (top) {
            int32_t stop = tall ? std::min(in_.nDocPos_Bottom - d, H_ - d) : H_ - d;
            return stop < d ? H_ - 1 : stop;
        }
        int32_t stop = tall ? std::max(d, in_.nDocPos_Top + d) : d;
        return stop > H_ - d ? 1 : stop;
    }

    // Line hits of row offset r near the line, into the hit-column list.
    struct RowCounts {
        int32_t lineHits = 0, centralHits = 0, n = 0, compSum = 0, correction = 0;
    };
    // Looks up from the line in each column, through at most depth rows, and records the column at
    // its first hit. list_ therefore holds each column at most once, in ascending order, and
    // cannot exceed W_ entries.
    RowCounts countTop(int32_t r, int32_t cLo, int32_t cHi)
    {
        RowCounts rc;
        run_.restart();
        for (int32_t x = 0; x < W_; ++x) {
            // A skipped column neither extends nor ends the corner run, so a run can pass across
            // the centre band.
            if (skipped(x)) continue;
            const int32_t a = r + item_[x];
            if (a >= H_) continue;
            // Near the upper edge fewer rows exist: on row 2 only 3 can be looked at. A line still
            // above the map gives 0 or less, and the column is left out.
            const int32_t d = std::min(a_.depth, a + 1);
            if (d <= 0) continue;
            if (hit(x, a)) ++rc.lineHits, rc.centralHits += (x >= cLo && x < cHi);
            bool any = false;
            for (int32_t k = 0; k < d; ++k)
                if (hit(x, a - k)) {
                    any = true;
                    list_[rc.n++] = x;
                    if (a_.cornerTracing) run_.extend(x, a - k);
                    // When the rows looked at reach close to the map's first row, the column adds
                    // its compensation to the total. The correction is that of the last such
                    // column, and the sweep later moves the border outwards by it.
                    if (a + 1 - d < a_.compensationReach && a_.compensation[x] > 0) {
                        rc.compSum += a_.compensation[x];
                        rc.correction = d - 1;
                    }
                    break;
                }
            if (!a_.cornerTracing) continue;
            // The run also goes on through hits on and just below the line.
            for (int32_t k = 0; k < d && a + k < H_; ++k)
                if (hit(x, a + k)) {
                    any = true;
                    run_.extend(x, a + k);
                    break;
                }
            if (!any) run_.end(x, a);
        }
        return rc;
    }
    // Mirror of countTop: it looks down from the line and ignores columns whose line row is above
    // the stop. The correction is negative here and is subtracted by sweepBottom, which moves the
    // border down.
    RowCounts countBottom(int32_t r, int32_t stop)
    {
        RowCounts rc;
        run_.restart();
        for (int32_t x = 0; x < W_; ++x) {
            if (skipped(x)) continue;
            const int32_t a = r + item_[x];
            if (a < stop || a < 0) continue;
            const int32_t d = a < H_ - a_.depth ? a_.depth : H_ - a;
            if (d < 1) continue;
            rc.lineHits += hit(x, a);
            bool any = false;
            for (int32_t k = 0; k < d; ++k)
                if (hit(x, a + k)) {
                    any = true;
                    list_[rc.n++] = x;
                    if (a_.cornerTracing) run_.extend(x, a + k);
                    if (a + d - 1 >= H_ - a_.compensationReach && a_.compensation[x] > 0) {
                        rc.compSum += a_.compensation[x];
                        rc.correction = 1 - d;
                    }
                    break;
                }
            if (!a_.cornerTracing) continue;
            // The run also goes on through hits just above the line, not above the stop.
            for (int32_t k = 1; !any && k < d && a - k >= stop; ++k)
                if (hit(x, a - k)) {
                    any = true;
                    run_.extend(x, a - k);
                }
            if (!any) run_.end(x, a);
        }
        return rc;
    }

    // A result of 0 or less ends the whole search with that code, so both sweeps return it at
    // once.
    int shadowAlong(int32_t direction, int32_t n, int32_t r, int32_t* shadow)
    {
        const ShadowProfileArgs p{in_.pSmpImageLum, W_, H_, in_.nSmpWidthStep, n, list_, item_,
                                  a_.shadowColumns, a_.shadowColumns, a_.shadowColumns, kShadowProfileBefore};
        return cdcDetectShadowTB(direction, shadow, p, r,
                                 {a_.shadowN, a_.shadowC2, a_.shadowC3, a_.shadowO, a_.shadowT, a_.shadowU,
                                  a_.shadowV, a_.shadowW});
    }

    int sweepTop(int32_t* found, int32_t* shadow)
    {
        const int32_t c = int32_t(float(res_) + 0.5f);
        // Bounds of the central inch: for width 850 and resolution 100, columns 375 to 474. A
        // narrower sample counts as central over its whole width.
        int32_t cLo = (W_ - c) >> 1, cHi = c + cLo;
        if (cHi > W_ || W_ < c) cLo = 0, cHi = W_;
        const int32_t F = 1 << a_.fractionBits;
        const int32_t centralWeight = int32_t(0.4 * F + 0.5);
        const int32_t stop = stopRow(true);
        bool waiting = a_.continuationCheck && continuationFails();
        int64_t drift = 0;
        for (int32_t r = -a_.startAbove; r < stop; ++r) {
            const int32_t leaving = shiftHistory();
            const RowCounts rc = countTop(r, cLo, cHi);
            // A hit in the central inch weighs 1.4: 50 hits of which 20 are central count as 58.
            hist_[0] = rc.lineHits + ((rc.centralHits * centralWeight + F / 2) >> a_.fractionBits);
            drift += rc.lineHits - leaving;
            const int32_t t = total(rc.compSum);
            // While the document already runs through the first rows, no border is accepted. Once
            // the total falls to the row threshold the history starts afresh, so the old rows
            // cannot trigger a find.
            if (waiting) {
                if (t <= a_.rowThreshold) {
                    waiting = false;
                    std::fill(hist_, hist_ + 2 * a_.history, 0);
                    drift = 0;
                }
                continue;
            }
            const bool byTotal = t > a_.totalThreshold;
            if (!byTotal && drift <= a_.driftThreshold) continue;
            int32_t n = rc.n;
            // The running balance can pass its threshold on a row without hits. The centre column
            // is then used, as the steps below need at least one entry.
            if (n == 0) list_[n++] = W_ / 2;
            if (byTotal && !a_.noBorderShadow) {
                const int rcs = shadowAlong(1, n, r, &shadow[0]);
                if (rcs <= 0) return rcs;
            }
            const int32_t col = nearestCentre(n);
            // Moves from the line's centre to its row at the chosen column: with slope 0.01 and a
            // column 200 right of the centre, 2 rows are added.
            int32_t y = r - a_.rowShift - rc.correction + int32_t(0.5 - (W_ / 2 - col) * a_.tan);
            if (!byTotal) y -= back(rc.lineHits);
            in_.CroppingInfo.nBorderPos_T_X = col;
            in_.CroppingInfo.nBorderPos_T_Y = std::max(0, y);
            found[0] = 1;
            return traceCorners(1, found, shadow);
        }
        shadow[0] = 0;
        in_.CroppingInfo.nBorderPos_T_X = (in_.nDocPos_Left + in_.nDocPos_Right) / 2;
        int32_t y = in_.nDocPos_Top;
        // On a continued strip the fallback top must not lie in the rows carried from above.
        if (in_.nIsContStrip && y < in_.nSmpTopExRows) y = in_.nSmpTopExRows;
        in_.CroppingInfo.nBorderPos_T_Y = y;
        return kCdcOk;
    }

    // Rows above the strip: does the document already run through its first rows?
    bool continuationFails()
    {
        bool fails = false;
        // The line's centre is above the map in all these passes, so a column counts only where
        // the slope brings its row down to depth or below. The history is borrowed for the running
        // sum and cleared again whatever the outcome.
        for (int32_t j = -int32_t(float(res_) * 0.8f); j <= -1 && !fails; ++j) {
            int32_t sum = 0;
            for (int32_t i = std::min(a_.depth, 2 * a_.history) - 1; i >= 1; --i) hist_[i] = hist_[i - 1], sum += hist_[i];
            int32_t count = 0;
            for (int32_t x = 0; x < W_; ++x) {
                const int32_t row = j + item_[x];
                if (row >= a_.depth && row < H_ && hit(x, row)) ++count;
            }
            hist_[0] = count;
            fails = sum + count > a_.rowThreshold;
        }
        std::fill(hist_, hist_ + 2 * a_.history, 0);
        return fails;
    }

    int32_t nearestCentre(int32_t n) const
    {
        int32_t col = list_[n >> 1];
        for (int32_t i = 0; i < n; ++i)
            if (std::abs(list_[i] - W_ / 2) < std::abs(col - W_ / 2)) col = list_[i];
        return col;
    }

    int sweepBottom(int32_t* found, int32_t* shadow)
    {
        // Starts below the map, where countBottom finds no rows to look at, so the line can enter
        // the sample gradually when it is sloped.
        const int32_t start = H_ + int32_t((a_.gap + a_.startMargin) * res_);
        const int32_t stop = stopRow(false);
        int64_t drift = 0;
        CroppingInfo& ci = in_.CroppingInfo;
        for (int32_t r = start; stop < start && r - 1 > stop; --r) {
            const int32_t leaving = shiftHistory();
            const RowCounts rc = countBottom(r, stop);
            hist_[0] = rc.lineHits;
            // Running sum of the line hits over the last 2 * history rows: the newest count comes
            // in and the one that left the history goes out.
            drift += rc.lineHits - leaving;
            const bool byTotal = total(rc.compSum) > a_.totalThreshold;
            if (!byTotal && drift <= a_.driftThreshold) continue;
            int32_t n = rc.n;
            if (n == 0) list_[n++] = W_ / 2;
            if (byTotal && !a_.noBorderShadow) {
                const int rcs = shadowAlong(-1, n, r, &shadow[3]);
                if (rcs <= 0) return rcs;
            }
            const int32_t col = list_[n >> 1];
            int32_t y = r + a_.rowShift + int32_t(0.5 - (W_ / 2 - col) * a_.tan) - rc.correction;
            if (!byTotal) y += back(rc.lineHits);
            ci.nBorderPos_B_X = col;
            ci.nBorderPos_B_Y = std::min(y, H_ - 1);
            const int64_t f = int32_t(float(res_) * 0.8f);
            const int64_t dy = ci.nBorderPos_B_Y - ci.nBorderPos_T_Y, dx = ci.nBorderPos_B_X - ci.nBorderPos_T_X;
            // At 100 rows an inch the two border points must be more than 80 apart. Otherwise the
            // sweep ends, found[3] stays 0 and the fallback below replaces the position just
            // stored.
            if (dx * dx + dy * dy <= f * f) break;  // too near the top: not a bottom
            found[3] = 1;
            return traceCorners(-1, found, shadow);
        }
        shadow[3] = 0;
        ci.nBorderPos_B_X = (in_.nDocPos_Left + in_.nDocPos_Right) / 2;
        ci.nBorderPos_B_Y = in_.nDocPos_Bottom;
        return kCdcOk;
    }

    // run_ was restarted for the row that stopped the sweep, so it describes that row alone and
    // tracing has to follow directly. The arguments are matched by position, so their order must
    // agree with CornerTracingArgs. Any positive result is reported as kCdcOk.
    int traceCorners(int32_t direction, int32_t* found, int32_t* shadow)
    {
        if (!a_.cornerTracing) return kCdcOk;
        const CornerTracingArgs t{a_.edgeMask,       item_,         a_.cosine,        a_.tan,
                                  a_.horizontal,     a_.sideDetection, a_.uniformBacking, a_.keepSideShadow,
                                  a_.tracingTolerance, a_.history,  a_.depth,         a_.sideMismatch,
                                  a_.sideMismatchHigh, a_.sideStart, a_.sideStart2,    a_.sideProfileBefore,
                                  a_.sideShadowMinimum, a_.cornerMarginBase, a_.shadowColumns, a_.shadowN,
                                  a_.shadowC2,       a_.shadowT,    a_.shadowU,       a_.shadowV};
        const int rc = cdcTraceCorners(t, in_, direction, run_, found, shadow, scratch_);
        return rc <= 0 ? rc : kCdcOk;
    }

    const TopBottomSearchArgs& a_;
    CDCInfo& in_;
    bool top_;
    int32_t W_, H_, res_;
    int32_t skipLo_ = 1, skipHi_ = 0;
    int32_t *list_ = nullptr, *item_ = nullptr, *hist_ = nullptr, *scratch_ = nullptr;
    CornerRun run_;
    int32_t noted_ = 0, maxIndex_ = 0, maxValue_ = -1;
};

int Search(const TopBottomSearchArgs& a, CDCInfo* info, int32_t* found, int32_t* shadow, bool top)
{
    if (!info || !found || !shadow) return kCdcWrongParameters;
    return TopBottomSearch(a, *info, top).run(found, shadow);
}

}  // namespace

int cdcCroppingTop(const TopBottomSearchArgs& a, CDCInfo* info, int32_t* found, int32_t* shadow)
{
    return cdcLoggedCall([&] { return Search(a, info, found, shadow, true); });
}

int cdcCroppingBottom(const TopBottomSearchArgs& a, CDCInfo* info, int32_t* found, int32_t* shadow)
{
    return cdcLoggedCall([&] { return Search(a, info, found, shadow, false); });
}
