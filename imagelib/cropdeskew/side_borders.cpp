// Left and right border searches.
#include "imagelib/cropdeskew/side_borders.h"

#include <algorithm>
#include <vector>

#include "imagelib/cropdeskew/border_shadow.h"
#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"

namespace {

// One side's search; `left` picks the mirror.
class SideSearch {
public:
    // The arguments and the record are held by reference, so both must outlive the object. Search
    // builds a fresh one for each call, and no rows or history carry over from one side to the
    // other.
    SideSearch(const SideSearchArgs& a, CDCInfo& info, bool left)
        : a_(a), in_(info), left_(left), W_(info.SampleWidth), H_(info.SampleHeight)
    {
    }

    // Clears the outputs, checks the arguments, lays out the work memory, picks the rows, tries
    // the touching case and only then sweeps. The row range must exist before touching and the
    // offsets before sweep, so the order is fixed.
    int run(int32_t* found, int32_t* shadow)
    {
        *found = 0, *shadow = 0;
        // The fraction width of 1 to 24 keeps both shifts below legal: 1 << fractionBits stays
        // inside an int, and fractionBits - 1 is not negative.
        if (a_.depth < 1 || a_.shadowPoints < 1 || !in_.pEdgeOrigin || W_ <= 0 || H_ <= 0 || !a_.compensation ||
            a_.fractionBits < 1 || a_.fractionBits > 24) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Wrong parameters.\n");
            return kCdcWrongParameters;
        }
        CdcWorkBuffer<int32_t> memory("pnMemory");
        // One block serves three arrays: H entries of rows, H of offsets and depth of history. A
        // negative bufferExtra counts as 0, and the sum is 64-bit so that it cannot wrap before
        // the allocation.
        const int64_t entries = int64_t(std::max(a_.bufferExtra, 0)) + 2 * int64_t(H_) + a_.depth;
        if (!memory.allocate(uint64_t(entries))) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(entries * 4));
            return kCdcNoMemory;
        }
        // The sweep adds up the history from its first column on, so entries for columns not yet
        // visited must be 0.
        std::fill(memory.p, memory.p + entries, 0);
        rows_ = memory.p;            // listed rows of the current column
        offsets_ = rows_ + H_;       // line offsets by row
        history_ = offsets_ + H_;    // line hits of the last depth columns
        scanRows();
        if (touching(found)) return kCdcOk;
        // The skew becomes a fixed-point column shift per row, zero at the pivot. With 10 fraction
        // bits and tan 0.05, s is 51; 100 rows below the pivot the offset is (5100 + 512) >> 10 =
        // 5 columns.
        const int32_t s = int32_t(double(1 << a_.fractionBits) * a_.tan + 0.5);
        for (int32_t y = first_; y < end_; ++y)
            offsets_[y] = int32_t((int64_t(s) * (y - pivot_) + (1 << (a_.fractionBits - 1))) >> a_.fractionBits);
        return sweep(found, shadow);
    }

private:
    bool hit(int32_t x, int32_t y, int32_t mask) const
    {
        return (in_.pEdgeOrigin[int64_t(y) * in_.nEdgeWidthStep + x] & mask) != 0;
    }

    // Picks the pivot row, where the slanted line meets the swept column, and the half-open row
    // range first_ to end_. The skew's sign decides whether the pivot lies at the document's top
    // or bottom, mirrored between the sides.
    void scanRows()
    {
        const int32_t K = int32_t((a_.gap + a_.bottomMargin) * in_.SampleResolution);
        const int32_t lowest = std::max(0, H_ - K);
        const bool pivotLow = left_ ? a_.angle > 0 : a_.angle < 0;
        if (pivotLow) {
            pivot_ = std::min(in_.nDocPos_Bottom + K, H_ - 1);
            first_ = in_.nDocPos_Top;
            // With H 400 and K 20, a document bottom of 350 gives pivot 370 and end 371. A bottom
            // of 390 gives pivot 399 but end 380, so the pivot may lie outside the scanned rows.
            end_ = pivot_ < lowest ? pivot_ + 1 : lowest;
        } else {
            pivot_ = std::min(in_.nDocPos_Top, H_ - 1);
            first_ = std::max(0, pivot_);
            end_ = lowest;
        }
        // A box outside the image gives an empty range here instead of row indices beyond the H
        // entries of the arrays.
        first_ = std::clamp(first_, 0, H_);
        end_ = std::clamp(end_, first_, H_);
    }

    // Many edges in the image's outer columns: the document runs over the side.
    bool touching(int32_t* found)
    {
        int64_t count = 0;
        int32_t n = 0;
        const int32_t cols = std::min(a_.touchColumns, W_);
        for (int32_t y = first_; y < end_; ++y) {
            bool listed = false;
            for (int32_t i = 0; i < cols; ++i) {
                if (!hit(left_ ? i : W_ - 1 - i, y, a_.edgeMask)) continue;
                ++count;
                if (!listed) rows_[n++] = y, listed = true;
            }
        }
        // The limit grows with the area examined but never drops below touchMinimum. With 4
        // columns, 300 rows, factor 0.25 and minimum 100 it is 300, so 301 edge pixels are needed.
        const int64_t limit =
            std::max(int64_t(double(a_.touchColumns) * (double(end_ - first_) * a_.touchFactor)),
                     int64_t(a_.touchMinimum));
        if (count <= limit || n == 0) return false;
        // The skew says which end of the side the document's corner leaves the image at.
        const bool lowEnd = left_ ? a_.angle >= a_.angleStep : a_.angle <= -a_.angleStep;
        const bool highEnd = left_ ? a_.angle <= -a_.angleStep : a_.angle >= a_.angleStep;
        int32_t row = rows_[n >> 1];
        if (lowEnd || highEnd) {
            // Rows were listed top down, so a position in the list is a quantile: of 40 rows,
            // entry 30 serves the low end and entry 10 the high end. It stands only if no row has
            // a positive compensation; otherwise the one nearest that end wins.
            row = rows_[lowEnd ? (n * 3) >> 2 : n >> 2];
            for (int32_t k = 0; k < H_; ++k) {
                const int32_t y = lowEnd ? H_ - 1 - k : k;
                if (a_.compensation[y] > 0) {
                    row = y;
                    break;
                }
            }
        }
        point().x = left_ ? 0 : W_ - 1;
        point().y = row;
        *found = 1;
        return true;
    }

    struct PointRef {
        int32_t& x;
        int32_t& y;
    };
    // Hands out references into CroppingInfo, so assigning to the result writes this side's border
    // point in the record.
    PointRef point()
    {
        CroppingInfo& c = in_.CroppingInfo;
        return left_ ? PointRef{c.nBorderPos_L_X, c.nBorderPos_L_Y} : PointRef{c.nBorderPos_R_X, c.nBorderPos_R_Y};
    }

    // Pixels of the look from (y, x) outwards, at most depth, fewer at the image side.
    int32_t lookLength(int32_t x) const { return left_ ? std::min(a_.depth, x) : std::min(a_.depth, W_ - x); }
    int32_t lookColumn(int32_t x, int32_t k) const { return left_ ? x - k : x + k; }

    int sweep(int32_t* found, int32_t* shadow)
    {
        // The sweep may cross the whole rough box, up to its far side, before it gives up.
        const int32_t inner = left_ ? std::min(W_, in_.nDocPos_Right) : std::max(0, in_.nDocPos_Left);
        const int32_t step = left_ ? 1 : -1;
        for (int32_t c = left_ ? 0 : W_ - 1; left_ ? c < inner : c >= inner; c += step) {
            int32_t lineHits = 0, secondHits = 0, n = 0, compSum = 0, correction = 0;
            for (int32_t y = first_; y < end_; ++y) {
                const int32_t x = c - offsets_[y];
                // The slant can push a row's column out of the swept area; such rows add nothing.
                // On the left column 0 is dropped too, as no look fits there.
                if (left_ ? (x >= inner || x < 1) : (x < inner || x >= W_)) continue;
                const int32_t d = lookLength(x);
                if (d <= 0) continue;
                lineHits += hit(x, y, a_.edgeMask);
                bool any = false;
                for (int32_t k = 0; k < d; ++k) {
                    const int32_t xx = lookColumn(x, k);
                    // A row is listed once, at its first edge pixel, which keeps n within H.
                    // Second-mask pixels count at each step of the look.
                    if (!any && hit(xx, y, a_.edgeMask)) rows_[n++] = y, any = true;
                    secondHits += hit(xx, y, a_.secondMask);
                }
                const bool nearSide = left_ ? x - a_.depth + 1 < a_.compensationReach
                                            : x + a_.depth - 1 >= W_ - a_.compensationReach;
                if (any && nearSide && a_.compensation[y] > 0) {
                    compSum += a_.compensation[y];
                    // Keeps the distance from the line to the outer end of the look, signed for
                    // the side. The last compensated row decides, and found_ uses it to move the
                    // border outwards.
                    correction = left_ ? d - 1 : 1 - d;
                }
            }
            const int32_t count = lineHits + ((secondHits * 3) >> 2);
            // Runs from the oldest entry down so that each value moves before it is overwritten.
            // With depth 3, threshold 50 and line hits of 10, 20 and 25, the third column totals
            // 25 + 20 + 10 = 55 and stops the sweep. Second-mask hits and compensation are not
            // remembered.
            for (int32_t i = a_.depth - 1; i >= 1; --i) {
                history_[i] = history_[i - 1];
                compSum += history_[i];
            }
            history_[0] = lineHits;
            if (a_.threshold < count + compSum) return found_(c, n, correction, found, shadow);
        }
        return notFound(shadow);
    }

    int found_(int32_t c, int32_t n, int32_t correction, int32_t* found, int32_t* shadow)
    {
        // The threshold can be passed without an edge pixel in this look, through second-mask hits
        // or the history. The rows then come from the second mask, and failing that from the
        // image's middle row.
        if (n == 0) {
            for (int32_t y = first_; y < end_; ++y) {
                const int32_t x = c - offsets_[y];
                const int32_t d = (x >= 0 && x < W_) ? lookLength(x) : 0;
                for (int32_t k = 0; k < d; ++k)
                    if (hit(lookColumn(x, k), y, a_.secondMask)) {
                        rows_[n++] = y;
                        break;
                    }
            }
        }
        if (n == 0) rows_[n++] = H_ / 2;
        const int32_t row = rows_[n >> 1];
        if (!a_.noShadow) {
            const ShadowProfileArgs p{in_.pSmpImageLum, W_, H_, in_.nSmpWidthStep, n, rows_, offsets_,
                                      a_.shadowPoints, a_.shadowAfter, a_.shadowAfter, a_.shadowBefore};
            const int rc = cdcDetectShadowLR(left_ ? 1 : -1, 0, shadow, p, c,
                                             {a_.shadowN, a_.shadowC2, a_.shadowT, a_.shadowU, a_.shadowV});
            // Leaves before the border point is written, with the found flag still 0.
            if (rc <= 0) return rc;
        }
        // The line's shift at the chosen row, by the same formula as the offsets: pivot 50, row
        // 250 and tan 0.05 give 10, so the border is at c - 10 before the other corrections.
        const int32_t along = int32_t(0.5 - (pivot_ - row) * a_.tan);
        point().y = row;
        if (left_) {
            point().x = std::max(0, c - (along + correction + a_.columnShift));
            *found = 1;
            return kCdcOk;
        }
        point().x = std::min(W_ - 1, a_.columnShift + c - correction - along);
        const CroppingInfo& ci = in_.CroppingInfo;
        // The two border points must lie more than 0.8 inch apart, 160 samples at a resolution of
        // 200. This reads the left point from CroppingInfo, so the left search has to run before
        // the right one.
        const int64_t f = int32_t(float(in_.SampleResolution) * 0.8f);
        const int64_t dx = ci.nBorderPos_R_X - ci.nBorderPos_L_X, dy = ci.nBorderPos_R_Y - ci.nBorderPos_L_Y;
        if (dx * dx + dy * dy <= f * f) return notFound(shadow);
        *found = 1;
        return kCdcOk;
    }

    // Finding no border is a normal result. The found flag needs no write, since run cleared it.
    int notFound(int32_t* shadow)
    {
        *shadow = 0;
        point().x = left_ ? in_.nDocPos_Left : in_.nDocPos_Right;
        point().y = (in_.nDocPos_Bottom + in_.nDocPos_Top) / 2;
        return kCdcOk;
    }

    const SideSearchArgs& a_;
    CDCInfo& in_;
    bool left_;
    int32_t W_, H_;
    int32_t pivot_ = 0, first_ = 0, end_ = 0;
    // These point into the buffer local to run and are usable only while run executes.
    int32_t *rows_ = nullptr, *offsets_ = nullptr, *history_ = nullptr;
};

int Search(const SideSearchArgs& a, CDCInfo* info, int32_t* found, int32_t* shadow, bool left)
{
    // Checked here because SideSearch binds a reference to *info and run writes both outputs at
    // once.
    if (!info || !found || !shadow) return kCdcWrongParameters;
    return SideSearch(a, *info, left).run(found, shadow);
}

}  // namespace

int cdcCroppingLeft(const SideSearchArgs& a, CDCInfo* info, int32_t* found, int32_t* shadow)
{
    return cdcLoggedCall([&] { return Search(a, info, found, shadow, true); });
}

int cdcCroppingRight(const SideSearchArgs& a, CDCInfo* info, int32_t* found, int32_t* shadow)
{
    return cdcLoggedCall([&] { return Search(a, info, found, shadow, false); });
}
