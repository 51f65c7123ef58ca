// Runs across a candidate band, their histogram, thickness ranges and position classes.
#include "imagelib/toolkit/form_line_band_runs.h"

#include <algorithm>
#include <cstring>

#include "imagelib/toolkit/tracked_memory.h"

namespace {

// Limits the run count; stored lengths and histogram bins stop one below it, at 79.
constexpr int32_t kMaxRun = 80;

// A pixel of the 8-bit plane at (position, coordinate across the line).
struct Across {
    const ZRImage* image;
    int32_t axis;
    // Lets the same run code serve both directions by swapping x and y. There is no bounds check,
    // so callers clip with limit() and positions(), which give the last valid coordinates and not
    // sizes.
    uint8_t at(int32_t pos, int32_t c) const
    {
        const int32_t x = axis == 1 ? pos : c, y = axis == 1 ? c : pos;
        return image->ucpData[size_t(y) * size_t(image->iWidth) + size_t(x)];
    }
    int32_t limit() const { return (axis == 1 ? image->iHeight : image->iWidth) - 1; }
    int32_t positions() const { return (axis == 1 ? image->iWidth : image->iHeight) - 1; }
};

ZRResult Reserve(FLRSegmentStore* store, int32_t n)
{
    // Blocks that are large enough are reused as they are, with the old band's contents, so the
    // caller has to clear them.
    if (store->iPositionCapacity >= n && store->pbyPositionClass && store->piRunFirst) return ZR_SUCCESS;
    auto* classes = static_cast<uint8_t*>(
        ZR_ALLOC(kFlrPool, store->pbyPositionClass, uint32_t(n), 0, store->pOwnerTag));
    if (!classes) return ZR_ERR_NOMEM;  // the old blocks stay, still the right size for the old count
    store->pbyPositionClass = classes;
    auto* runs = static_cast<int32_t*>(
        ZR_ALLOC(kFlrPool, store->piRunFirst, uint32_t(n) * 12u, 0, store->pOwnerTag));
    if (!runs) return ZR_ERR_NOMEM;
    store->piRunFirst = runs;
    // Set only once both blocks have grown. If the second allocation fails the old capacity
    // stands, and the next call for this size tries again.
    store->iPositionCapacity = n;
    return ZR_SUCCESS;
}

// Walks down from the peak to the lowest bin reached without crossing an empty one. The floor is
// exclusive: for p = 5 and floor 1, an empty bin 3 gives 4, and no empty bin gives 2.
int32_t Lower(const uint16_t* h, int32_t p, int32_t floor)
{
    for (int32_t z = p - 1; z > floor; --z)
        if (h[z] == 0) return z + 1;
    return floor + 1;
}

// The same walk upwards, with an exclusive ceiling: for p = 5 and ceiling 8, no empty bin gives 7.
int32_t Upper(const uint16_t* h, int32_t p, int32_t ceiling)
{
    for (int32_t z = p + 1; z < ceiling; ++z)
        if (h[z] == 0) return z - 1;
    return ceiling - 1;
}

// The taller bin of the pair w, w + 1; a tie takes the thinner one.
int32_t Peak(const uint16_t* h, int32_t w) { return h[w] < h[w + 1] ? w + 1 : w; }

}  // namespace

ZRResult flrMeasureBandRuns(const ZRImage* image, FLRObject* object, FLRSegmentStore* store,
                            const FLRParam*, int32_t bandFirst, int32_t bandLast, uint8_t label,
                            int32_t axis)
{
    if (axis != 1 && axis != 2) return ZR_ERR_PARAM;
    const int32_t n = axis == 1 ? object->iWidth : object->iHeight;
    if (n < 0) return ZR_ERR_PARAM;
    // The count follows the blocks: without them the band has no positions.
    const ZRResult rc = n == 0 ? ZR_SUCCESS : Reserve(store, n);
    store->iNumOfPositions = rc == ZR_SUCCESS ? n : 0;
    if (n == 0 || rc != ZR_SUCCESS) return rc;
    int32_t* first = store->piRunFirst;
    int32_t* last = flrRunLast(store);
    std::memset(store->pbyPositionClass, 0, size_t(n));
    std::memset(first, 0, size_t(n) * 4);
    std::memset(last, 0, size_t(n) * 4);
    // The store's histogram describes this band alone, since the thickness ranges are drawn from
    // it.
    std::memset(store->awRunHist, 0, sizeof(store->awRunHist));

    const Across px{image, axis};
    const ZRBuf& shiftBuf = axis == 1 ? object->zr_s_ShiftVerAxis : object->zr_s_ShiftHorAxis;
    const auto* shift = static_cast<const int32_t*>(shiftBuf.cpBuf);
    const int32_t origin = axis == 1 ? object->iTop : object->iLeft;
    const int32_t posOrigin = axis == 1 ? object->iLeft : object->iTop;
    const int32_t limit = px.limit();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t pos = posOrigin + i;
        // The shift moves the band along with a slanted line, and positions past the end of the
        // shift data get none. With origin 100, band 10 to 14 and shift 2, rows 108 to 112 are
        // searched.
        const int32_t s = shift && i < shiftBuf.iDataNumber ? shift[i] : 0;
        // The border flags say where clipping is needed; the plane's bounds hold always.
        const int32_t lo = std::max(0, origin + bandFirst - s);
        const int32_t hi = std::min(limit, origin + bandLast - s);
        int32_t runFirst = -1, count = 0, prev = -2;
        const bool inside = pos >= 0 && pos <= px.positions();
        for (int32_t c = lo; inside && c <= hi && count < kMaxRun; ++c) {
            if (px.at(pos, c) != label) continue;
            if (runFirst < 0) {
                runFirst = c;
                count = 1;
                // The run may begin before the band, so it is followed back over touching ink.
                // This only finds something when the first ink lies on the band's first row or
                // column; otherwise the pixel before it was already seen not to match.
                for (int32_t k = 0; k < kMaxRun && runFirst > 0 && px.at(pos, runFirst - 1) == label; ++k) {
                    --runFirst;
                    ++count;
                }
            } else {
                // A jump since the last ink pixel means the position holds several pieces.
                // LabelNode reads this bit to decide whether to write over the space between them.
                if (prev != c - 1) store->pbyPositionClass[i] |= 0x02;
                ++count;
            }
            prev = c;
        }
        // Ink on the band's last coordinate is followed beyond it. For a band of rows 10 to 14 and
        // ink from 8 to 17, the count goes 3, 7, 10 and the stored run is 8 to 17.
        if (inside && runFirst >= 0 && prev == hi && hi >= lo)
            for (int32_t c = hi + 1; c < limit && count < kMaxRun && px.at(pos, c) == label; ++c) ++count;
        int32_t bin;
        if (count == 0) {
            // The pair -1 and -2 makes last - first + 1 come to 0, so an empty position needs no
            // special case where lengths are taken.
            first[i] = -1;
            last[i] = -2;
            bin = 0;
        } else {
            first[i] = runFirst;
            // The end follows from the number of ink pixels and not from the last one seen, so
            // gaps add nothing to the thickness: ink at rows 10, 11 and 14 counts as 3.
            last[i] = runFirst + std::min(count, kMaxRun - 1) - 1;
            bin = std::min(count, kMaxRun - 1);
        }
        ++store->awRunHist[bin];
    }
    // The object's histogram keeps adding up over its bands, while the store's starts anew with
    // each.
    for (int32_t b = 0; b < kFlrHistBins; ++b) object->awThicknessHist[b] += store->awRunHist[b];
    return ZR_SUCCESS;
}

ZRResult flrThicknessRanges(int32_t dpi, FLRSegmentStore* store, FLRParam* p)
{
    const uint16_t* h = store->awRunHist;
    p->iSpanAStart = p->iSpanAEnd = p->iSpanBStart = p->iSpanBEnd = -1;
    // Thicknesses up to 2 mm are looked at, rounded up to whole pixels: 24 at 300 dpi. Below 4
    // pixels the call fails with both ranges left at -1.
    const int32_t reach = std::min(79, (dpi * 20 + 253) / 254);
    if (reach < 4) return -10;
    // Peaks are sought on sums of two neighbouring bins, so a line whose thickness wavers by one
    // pixel still counts as one peak. Bin 0, the empty positions, takes no part.
    int32_t t = 1, tSum = h[1] + h[2], u = -1, uSum = -1;
    for (int32_t w = 2; w <= reach - 1; ++w) {
        const int32_t sum = h[w] + h[w + 1];
        if (sum > tSum) {
            // The former best becomes the second peak only if its pair shares no bin with the new
            // one; a climb along one hump leaves u as it was.
            if (t + 1 < w) {
                u = t;
                uSum = tSum;
            }
            t = w;
            tSum = sum;
        } else if (sum > uSum && t + 1 < w) {
            u = w;
            uSum = sum;
        }
    }
    const int32_t P = Peak(h, t);
    int32_t lMin = -1, lMax = -1;
    if (u >= 0) {
        const int32_t left = std::min(t, u), right = std::max(t, u);
        int32_t g = INT32_MAX;
        for (int32_t b = left + 1; b <= right - 1; ++b) g = std::min<int32_t>(g, h[b]);
        // When no bin between the peaks is lower than both bins of the second, there is no valley,
        // and the second peak is taken as part of the first.
        if (g >= h[u] && g >= h[u + 1]) {
            u = -1;
        } else {
            // The first and last bins at the valley's depth mark where the two ranges are parted.
            for (int32_t b = left + 1; b <= right; ++b)
                if (h[b] == g) {
                    if (lMin < 0) lMin = b;
                    lMax = b;
                }
        }
    }
    // Floor and ceiling are exclusive, so a range spans at most three bins below the peak and two
    // above: a peak at 5 allows 2 to 7. Floor 0 keeps empty positions out of the range.
    int32_t aFloor = std::max(0, P - 4), aCeil = std::min(P + 3, reach + 1);
    if (u >= 0) {
        const int32_t Q = Peak(h, u);
        int32_t bFloor = std::max(0, Q - 4), bCeil = std::min(Q + 3, reach + 1);
        // A valley of a single bin falls to range A on either side. With the valley at 8 and B the
        // thicker peak, A may reach 8 and B starts at 9 or later.
        if (u > t) {
            aCeil = std::min(P + 3, lMax + 1);
            bFloor = std::max(lMin, Q - 4);
        } else {
            aFloor = std::max(P - 4, lMin - 1);
            bCeil = std::min(Q + 3, lMax);
        }
        p->iSpanBStart = Lower(h, Q, bFloor);
        p->iSpanBEnd = Upper(h, Q, bCeil);
    }
    p->iSpanAStart = Lower(h, P, aFloor);
    p->iSpanAEnd = Upper(h, P, aCeil);
    // Ranges that meet with ink in A's last bin are one spread of thickness and are joined: A 3 to
    // 6 and B 7 to 9 become A 3 to 9, and B is marked absent with -1.
    if (p->iSpanBStart >= 0 && std::abs(p->iSpanBStart - p->iSpanAEnd) == 1 && h[p->iSpanAEnd] != 0) {
        p->iSpanAEnd = p->iSpanBEnd;
        p->iSpanBStart = p->iSpanBEnd = p->iSpanBStartMin = p->iSpanBEndMax = -1;
    }
    // The current ranges are replaced for every band, but the Min and Max fields carry over from
    // call to call in the same param.
    p->iSpanAStartMin = std::min(p->iSpanAStartMin, p->iSpanAStart);
    p->iSpanAEndMax = std::max(p->iSpanAEndMax, p->iSpanAEnd);
    p->iSpanBStartMin = std::min(p->iSpanBStartMin, p->iSpanBStart);
    p->iSpanBEndMax = std::max(p->iSpanBEndMax, p->iSpanBEnd);
    return ZR_SUCCESS;
}

ZRResult flrClassifyPositions(const FLRObject*, FLRSegmentStore* store, const FLRParam* p, int32_t axis)
{
    if (axis != 1 && axis != 2) return ZR_ERR_PARAM;
    const int32_t* first = store->piRunFirst;
    const int32_t* last = flrRunLast(store);
    const bool twoRanges = p->iSpanBStart != -1 && p->iSpanBEnd != -1;
    auto in = [](int32_t l, int32_t a, int32_t b) { return a <= l && l <= b; };
    // The first test that fits wins, so A goes before B where they overlap. With A 3 to 5 and B 9
    // to 11, lengths 4, 10, 0, 2, 7 and 15 get 04, 08, 01, 10, 20 and 40.
    for (int32_t i = 0; i < store->iNumOfPositions; ++i) {
        const int32_t l = last[i] - first[i] + 1;
        uint8_t c;
        if (in(l, p->iSpanAStart, p->iSpanAEnd)) c = 0x04;
        else if (twoRanges && in(l, p->iSpanBStart, p->iSpanBEnd)) c = 0x08;
        else if (l == 0) c = 0x01;
        else if (l < (twoRanges ? std::min(p->iSpanAStart, p->iSpanBStart) : p->iSpanAStart)) c = 0x10;
        else if (twoRanges && l < std::max(p->iSpanAStart, p->iSpanBStart)) c = 0x20;
        else if (l < kMaxRun) c = 0x40;
        else c = 0x80;
        // Added by OR to keep the broken-run bit 0x02. Classes are not cleared here, so the runs
        // must be measured afresh before a second classification.
        store->pbyPositionClass[i] |= c;
    }
    return ZR_SUCCESS;
}

ZRResult flrSegmentThickness(const FLRSegmentStore* store, FLRSegmentNode* node)
{
    const int32_t length = node->iLength;
    // The ends of a segment, where the line meets other ink or fades out, are left out: two
    // positions each from length 9, one each from length 5.
    const int32_t trim = length >= 9 ? 2 : length >= 5 ? 1 : 0;
    const int32_t n = std::max(0, length - 2 * trim);
    const int32_t base = node->iStart - store->iFirstPos + trim;
    const int32_t* first = store->piRunFirst;
    const int32_t* last = flrRunLast(store);
    int32_t h[kFlrHistBins] = {};
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i = base + k;
        if (i < 0 || i >= store->iNumOfPositions) continue;
        const int32_t t = last[i] - first[i] + 1;
        if (t >= 0 && t < kFlrHistBins) ++h[t];
    }
    // A quarter of the positions, rounded: 8 give 2. Bins are added from the thinnest until more
    // than this many are in, and their mean, rounded down, becomes iThickB.
    const int32_t q = (n + 2) / 4;
    int64_t c = 0, s = 0, c1 = 0, s1 = 0;
    auto add = [&](int32_t b) {
        c += h[b];
        s += int64_t(b) * h[b];
    };
    auto rounded = [&](int64_t sum, int64_t cnt) { return cnt > 0 ? int32_t((sum + cnt / 2) / cnt) : 0; };
    int32_t b = 0;
    for (; b < kFlrHistBins; ++b) {
        add(b);
        if (c > q) break;
    }
    // Reached when too few positions were counted, as for a zero length; iThickB then keeps its
    // former value.
    if (b >= kFlrHistBins) {
        node->iThickA = node->iThickMean = rounded(s, c);
        return ZR_SUCCESS;
    }
    node->iThickB = int32_t(s / c);
    c1 = c;
    s1 = s;
    add(b);  // the bin that crossed the quarter counts twice
    // Goes on to the bin that enters the thickest quarter; c1 and s1 hold the totals from before
    // that bin.
    while (c <= n - q) {
        if (++b >= kFlrHistBins) {
            node->iThickA = node->iThickMean = rounded(s, c);
            return ZR_SUCCESS;
        }
        c1 = c;
        s1 = s;
        add(b);
    }
    add(b);
    for (++b; c < n && b < kFlrHistBins; ++b) add(b);
    // The mean of what was added after c1. Thicknesses 2, 3, 4, 5, 5, 6, 7 and 8 give iThickB 3,
    // then c1 = 6 and s1 = 23 against totals of 8 and 35, so iThickA is 13 / 2 = 6 and iThickMean
    // 39 / 8 = 4.
    node->iThickA = c > c1 ? int32_t(((s - s1) + (c - c1) / 2) / (c - c1)) : 0;
    node->iThickMean = rounded(s, c);
    return ZR_SUCCESS;
}

int32_t flrSegmentTouchesBothEnds(const ZRImage* image, const FLRSegmentStore*, const FLRParam* p,
                                  int32_t start, int32_t end, const int32_t* runFirst,
                                  const int32_t* runLast, int32_t, uint8_t mask, int32_t axis)
{
    const int32_t length = end - start + 1;
    const int32_t k = p->iSpanAEnd;
    // A segment shorter than the upper end of range A has too few positions to examine and answers
    // 0.
    if (k > length || length <= 0 || (axis != 1 && axis != 2)) return 0;
    const Across px{image, axis};
    const int32_t limit = px.limit(), posLimit = px.positions();
    auto hit = [&](int32_t pos, int32_t c) {
        return pos >= 0 && pos <= posLimit && c >= 0 && c <= limit && (px.at(pos, c) & mask) != 0;
    };
    // The neighbour position beside one end over its run, then the pixels beyond the
    // runs of the k positions at that end.
    auto touches = [&](int32_t beside, int32_t endIndex, int32_t from) {
        // The run arrays are indexed from the segment's start, not the page. A value of -1 for
        // beside means the segment ends at the plane's edge, and only the pixels along its sides
        // are then tested.
        for (int32_t c = runFirst[endIndex]; beside >= 0 && beside <= posLimit && c <= runLast[endIndex]; ++c)
            if (hit(beside, c)) return true;
        for (int32_t i = from; i < from + k; ++i) {
            // An empty position has no sides to look beyond, and its -1 must not be used as a
            // coordinate.
            if (runFirst[i] < 0) continue;
            if (runFirst[i] > 0 && hit(start + i, runFirst[i] - 1)) return true;
            if (runLast[i] < limit && hit(start + i, runLast[i] + 1)) return true;
        }
        return false;
    };
    if (!touches(start >= 1 ? start - 1 : -1, 0, 0)) return 0;
    // Both ends have to touch, so this is asked only after the start has. The max keeps the index
    // inside the segment when range A is absent and k is -1; only the neighbour position then
    // counts.
    return touches(end < posLimit ? end + 1 : -1, length - 1, length - std::max(k, 0)) ? 1 : 0;
}
