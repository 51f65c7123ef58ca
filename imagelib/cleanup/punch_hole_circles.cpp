// Circle and double-punch scores and searches.
#include "imagelib/cleanup/punch_hole_shapes.h"

namespace {

// Scores circles by the share of edge pixels on a ring less the share inside it, in 1024ths scaled
// by the caller's weights, and searches positions and diameters for the best score. Single circles
// are counted through phrEdgeHits. A pair of overlapping circles is first located as two single
// circles, then scored as one outline by marking scratch bits in the shared mask. Those bits must
// be clear before a pair is scored and are cleared again afterwards, so two pairs cannot be scored
// at once on one mask.
void SetBits(const PHRPointSet& s, uint8_t* mask, int64_t base, uint8_t bit, bool on)
{
    for (int32_t i = 0; i < s.count; ++i) {
        uint8_t& m = mask[base + s.offsets[i]];
        m = on ? m | bit : m & ~bit;
    }
}

struct Placement {
    int x, y, score;
};

}  // namespace

int phrCircleScore(int x, int y, int d, const PHRImage& im, int ringMin, int ratio, PHRWeights w)
{
    if (!phrUsableDiameter(d)) return 0;
    const PHRPointSet& ring = im.table[d].sets[kPhrRing];
    const PHRPointSet& disc = im.table[d - 6].sets[kPhrDisc];
    const int m = phrEdgeHits(ring, im, x, y);
    // ringMin is in 1024ths: 512 asks for edge on half the ring. Testing this first saves the
    // interior lookups for most hopeless positions.
    if (int64_t(m) * 1024 < int64_t(ringMin) * ring.count) return 0;
    // The interior disc is 6 narrower than the ring, so an offset of 3 centres it.
    const int t = phrEdgeHits(disc, im, x + 3, y + 3);
    // A ratio of 1024 wants at least as many ring hits as interior hits; 512 accepts half as many.
    if (int64_t(m) * 1024 < int64_t(ratio) * t) return 0;
    // With both weights 1024, 160 hits on a ring of 200 and 40 in a disc of 400 give 819 - 102 =
    // 717.
    return int(int64_t(w.outline) * m / ring.count - int64_t(w.interior) * t / disc.count);
}

int phrFindCircle(const PHRBox& c, int minD, int maxD, const PHRImage& im, PHRWeights w, PHRBox* out)
{
    const PHRBox win = phrWindow(c, 10, im);
    const int bw = c.right - c.left + 1, bh = c.bottom - c.top + 1;
    // Diameters run from the shorter side less 5 to the longer side plus 5, within minD..maxD: a
    // 40 by 50 box allows 35 to 55.
    const int lo = bw < bh ? bw - 5 : bh - 5, hi = bw > bh ? bw + 5 : bh + 5;
    const int dMax = hi < maxD ? hi : maxD, dMin = lo > minD ? lo : minD;
    int best = 0, bestD = 0;
    Placement at{};
    for (int d = dMax; d >= dMin; --d) {
        for (int y = win.top; y + d - 1 <= win.bottom; ++y)
            for (int x = win.left; x + d - 1 <= win.right; ++x) {
                const int s = phrCircleScore(x, y, d, im, 512, 1024, {1024, 1024});
                // The strict comparison keeps the first of equal scores, which is the larger
                // diameter, then the upper and left position.
                if (s > best) best = s, bestD = d, at = {x, y, s};
            }
    }
    if (best <= 0) return 0;
    *out = {at.x, at.y, at.x + bestD - 1, at.y + bestD - 1};
    // The search compares with even weights, and only the winner is scored with the caller's. The
    // result can therefore be 0 or less although out has been written, so callers must test it.
    return phrCircleScore(at.x, at.y, bestD, im, 512, 1024, w);
}

int phrDoubleScore(int x1, int y1, int x2, int y2, int d, const PHRImage& im, PHRWeights w)
{
    if (!phrUsableDiameter(d)) return 0;
    const PHRPointSet& ring = im.table[d].sets[kPhrRing];
    const PHRPointSet& disc = im.table[d].sets[kPhrDisc];
    const PHRPointSet& inner = im.table[d - 6].sets[kPhrDisc];
    uint8_t* mask = im.mask;
    const int64_t base1 = int64_t(y1) * im.W + x1, base2 = int64_t(y2) * im.W + x2;
    const int64_t inner1 = base1 + 3 * int64_t(im.W) + 3, inner2 = base2 + 3 * int64_t(im.W) + 3;
    // The second circle's ring is tested against the first's whole disc, but the first's ring only
    // against the second's inner disc. The difference lets an outline pixel shared by both rings
    // be counted once.
    SetBits(disc, mask, base1, kPhrScratchA, true);
    SetBits(inner, mask, inner2, kPhrScratchB, true);
    int64_t n = 2 * int64_t(ring.count), u = 0;
    for (int32_t i = 0; i < ring.count; ++i) {
        const uint8_t a = mask[base1 + ring.offsets[i]], b = mask[base2 + ring.offsets[i]];
        if (a & kPhrScratchB) --n;
        else u += a & kPhrEdge;
        if (b & kPhrScratchA) --n;
        else u += b & kPhrEdge;
    }
    int score = 0;
    // At least half of the outline left after the overlap must be edge: with n = 300, u must reach
    // 150. Otherwise the score stays 0 and control still reaches the clearing below.
    if (n > 0 && u * 1024 >= n * 512) {
        int64_t area = 2 * int64_t(inner.count), busy = 0;
        for (int32_t i = 0; i < inner.count; ++i) {
            // Pixels in both interiors are skipped here and counted with the second circle, so
            // area is that of the joined interior.
            const uint8_t a = mask[inner1 + inner.offsets[i]];
            if (a & kPhrScratchB) --area;
            else busy += a & kPhrEdge;
            busy += mask[inner2 + inner.offsets[i]] & kPhrEdge;
        }
        score = int(w.outline * u / n - (area > 0 ? w.interior * busy / area : 0));
    }
    // Bits left set would make the next pair lose outline and interior pixels that it does not
    // share.
    SetBits(disc, mask, base1, kPhrScratchA, false);
    SetBits(inner, mask, inner2, kPhrScratchB, false);
    return score;
}

int phrFindDouble(const PHRBox& c, const PHRImage& im, PHRWeights w, PHRBox* first, PHRBox* second)
{
    const PHRBox win = phrWindow(c, 5, im);
    const int ww = win.right - win.left + 1, wh = win.bottom - win.top + 1;
    // A 60 by 100 window gives diameters from 100 / 2 - 5 = 45 up to 60, the upper cap.
    const int minD = ((ww > wh ? ww : wh) >> 1) - 5 > 40 ? ((ww > wh ? ww : wh) >> 1) - 5 : 40;
    const int maxD = (ww < wh ? ww : wh) + 5 < 60 ? (ww < wh ? ww : wh) + 5 : 60;
    if (minD > ww || minD > wh || maxD < minD) return 0;
    const bool stacked = ww < wh;
    int bestPair = 0;
    for (int d = maxD; d >= minD; --d) {
        // maxD may exceed the window's short side by 5, and such a circle cannot fit.
        if (d > (stacked ? ww : wh)) continue;
        // The first circle hugs the box's top (stacked) or left side.
        const int yLimit = stacked ? phrClamp(c.top + d + 5, 0, im.H - 1) : win.bottom;
        // With the limit at c.left + d + 5, the first circle's left edge lies at most 6 right of
        // the box's, whatever d is.
        const int xLimit = stacked ? win.right : phrClamp(c.left + d + 5, 0, im.W - 1);
        Placement one{0, 0, 0};
        for (int y = win.top; y + d - 1 <= yLimit && y + d - 1 <= win.bottom; ++y)
            for (int x = win.left; x + d - 1 <= xLimit && x + d - 1 <= win.right; ++x) {
                // The gates are looser than in phrFindCircle, a quarter of the ring and half the
                // ratio, since the partner may hide part of this outline.
                const int s = phrCircleScore(x, y, d, im, 256, 512, {1024, 1024});
                if (s > one.score) one = {x, y, s};
            }
        if (one.score < 256) continue;
        Placement two{0, 0, 0};
        const int64_t far = int64_t(d - 1) * (d - 1);
        for (int y = win.top; y + d - 1 <= win.bottom; ++y) {
            if (y - one.y > d || one.y - y > d) continue;
            for (int x = win.left; x + d - 1 <= win.right; ++x) {
                const int64_t dist = int64_t(x - one.x) * (x - one.x) + int64_t(y - one.y) * (y - one.y);
                // The offset must be at least 10 and below d - 1, so the circles overlap without
                // coinciding. For d = 50 the squared distance runs from 100 to 2400.
                if (dist < 100 || dist >= far) continue;
                const int s = phrCircleScore(x, y, d, im, 256, 512, {1024, 1024});
                if (s > two.score) two = {x, y, s};
            }
        }
        if (two.score < 256) continue;
        const int pair = phrDoubleScore(one.x, one.y, two.x, two.y, d, im, w);
        // Each diameter offers one pair, and the best is kept. When none scores above 0, first and
        // second stay unwritten.
        if (pair > bestPair) {
            bestPair = pair;
            *first = {one.x, one.y, one.x + d - 1, one.y + d - 1};
            *second = {two.x, two.y, two.x + d - 1, two.y + d - 1};
        }
    }
    return bestPair;
}
