// Oblong holes with round ends: cap score, whole-shape score and search.
#include "imagelib/cleanup/punch_hole_shapes.h"

namespace {

// The anchor (x, y) is the top-left pixel for types 1 and 3 and the bottom-right pixel for types 2
// and 4. A score of 0 means that no cap was found.
struct Cap {
    int x, y, d, score;  // placement as phrCapScore takes it
};

// Caps of the given type over a range of placements; the strictly greatest wins.
void BestCap(const PHRImage& im, int type, int d, int xFrom, int xTo, int yFrom, int yTo, Cap* best)
{
    // best carries over from one call to the next, so caps of different diameters compete; on a
    // tie the one tried first stays.
    for (int y = yFrom; y <= yTo; ++y)
        for (int x = xFrom; x <= xTo; ++x) {
            const int s = phrCapScore(x, y, d, type, im, {1024, 1024});
            if (s > best->score) *best = {x, y, d, s};
        }
}

// Gives the full d x d square of the cap's circle. Type 2 at (99, 149) with d = 50 becomes (50,
// 100) to (99, 149).
PHRBox CapBox(const Cap& c, int type)
{
    if (type == 1 || type == 3) return {c.x, c.y, c.x + c.d - 1, c.y + c.d - 1};
    return {c.x - c.d + 1, c.y - c.d + 1, c.x, c.y};
}

}  // namespace

// Rates one half ring: the share of ring points on edges, less the share of edge points in the
// half disc within. Types 1 to 4 are top, bottom, left and right.
int phrCapScore(int x, int y, int d, int type, const PHRImage& im, PHRWeights w)
{
    if (!phrUsableDiameter(d) || type < 1 || type > 4) return 0;
    static const int kRing[5] = {0, kPhrRingTop, kPhrRingBottom, kPhrRingLeft, kPhrRingRight};
    static const int kDisc[5] = {0, kPhrDiscTop, kPhrDiscBottom, kPhrDiscLeft, kPhrDiscRight};
    // The inner disc is 6 smaller, so it sits 3 pixels in from the anchor: down and right from a
    // top-left anchor, up and left from a bottom-right one.
    const int shift = (type == 1 || type == 3) ? 3 : -3;
    const PHRPointSet& ring = im.table[d].sets[kRing[type]];
    const PHRPointSet& disc = im.table[d - 6].sets[kDisc[type]];
    const int l = phrEdgeHits(ring, im, x, y);
    // Less than half of the ring on edges is no cap, however clean the interior.
    if (int64_t(l) * 1024 < int64_t(ring.count) * 512) return 0;
    const int m = phrEdgeHits(disc, im, x + shift, y + shift);
    // With both weights 1024, 150 of 200 ring points and 100 of 1000 disc points give 768 - 102 =
    // 666. A busy interior can make the result negative.
    return int(int64_t(w.outline) * l / ring.count - int64_t(w.interior) * m / disc.count);
}

// Rejects in stages, caps before sides before interior, so that poor boxes cost little. A square
// box counts as lying.
int phrOblongScore(const PHRBox& b, const PHRImage& im, PHRWeights w)
{
    const int L = b.left, T = b.top, R = b.right, B = b.bottom;
    const int bw = R - L + 1, bh = B - T + 1;
    const bool lying = bw >= bh;
    const int d = lying ? bh : bw;
    if (!phrUsableDiameter(d) || L < 0 || T < 0 || R >= im.W || B >= im.H) return 0;
    const PHRCircleTemplate& e = im.table[d];
    const PHRPointSet& near = e.sets[lying ? kPhrRingLeft : kPhrRingTop];
    const PHRPointSet& far = e.sets[lying ? kPhrRingRight : kPhrRingBottom];
    const int64_t W = im.W;
    int64_t capHits = phrEdgeHits(near, im, L, T) + phrEdgeHits(far, im, R, B);
    const int64_t capPoints = int64_t(near.count) + far.count;
    // The caps alone need just a quarter of their points; the stricter half is asked of the whole
    // outline further down.
    if (capHits * 1024 < capPoints * 256) return 0;
    // Straight sides: a hit when any of six lines beside the side has an edge there.
    const int a = (d + 1) >> 1;
    int64_t sideHits = 0, positions = 0;
    auto edge = [&](int x, int y) { return (im.mask[int64_t(y) * W + x] & kPhrEdge) != 0; };
    // The straight part lies between the caps. With d = 50 and a length of 80, a is 25 and t runs
    // over 30 positions; a square box has none.
    for (int t = (lying ? L : T) + a; t <= (lying ? R : B) - a; ++t) {
        ++positions;
        for (int side = 0; side < 2; ++side) {
            const int base = side == 0 ? (lying ? T : L) : (lying ? B : R);
            // The six lines reach two pixels outside the side and three inside, hence the mirrored
            // start for the far side.
            const int from = side == 0 ? -2 : -3;
            bool hit = false;
            for (int k = from; k <= from + 5 && !hit; ++k) {
                const int extent = lying ? im.H : im.W;
                // A line beyond the image falls back to the side itself, which keeps the mask read
                // in bounds.
                const int line = (base + k < 0 || base + k >= extent) ? base : base + k;
                hit = lying ? edge(t, line) : edge(line, t);
            }
            sideHits += hit;
        }
    }
    // Each side position weighs three points, like the three-pixel sides phrDrawEllipse paints.
    // 300 of 400 cap points and 50 side hits over 30 positions give 450 of 580.
    const int64_t outlineHits = capHits + 3 * sideHits, outlinePoints = capPoints + 6 * positions;
    if (outlineHits * 1024 < outlinePoints * 512) return 0;
    const PHRCircleTemplate& f = im.table[d - 6];
    const PHRPointSet& nearDisc = f.sets[lying ? kPhrDiscLeft : kPhrDiscTop];
    const PHRPointSet& farDisc = f.sets[lying ? kPhrDiscRight : kPhrDiscBottom];
    int64_t busy = phrEdgeHits(nearDisc, im, L + 3, T + 3) + phrEdgeHits(farDisc, im, R - 3, B - 3);
    int64_t area = int64_t(nearDisc.count) + farDisc.count;
    // The rectangle between the two half discs, kept 3 pixels off the long sides so that the
    // outline's own edges do not count as interior.
    const int x0 = lying ? L + a : L + 3, x1 = lying ? R - a : R - 3;
    const int y0 = lying ? T + 3 : T + a, y1 = lying ? B - 3 : B - a;
    if (x1 >= x0 && y1 >= y0) {
        busy += phrRectHits(im, x0, y0, x1, y1);
        area += int64_t(x1 - x0 + 1) * (y1 - y0 + 1);
    }
    // Continuing with weights of 1024, 450 of 580 outline points and 200 busy pixels of 4000 give
    // 794 - 51 = 743.
    return int(w.outline * outlineHits / outlinePoints - (area ? w.interior * busy / area : 0));
}

// Fixes the better end cap first and then varies just the length, which is far cheaper than trying
// every box. Returns 0 and leaves *out untouched when no box scores above 0.
int phrFindEllipse(const PHRBox& c, const PHRImage& im, PHRWeights w, PHRBox* out)
{
    const PHRBox win = phrWindow(c, 5, im);
    const int ww = win.right - win.left + 1, wh = win.bottom - win.top + 1;
    const bool upright = ww < wh;
    const int across = upright ? ww : wh;
    const int side = upright ? c.right - c.left + 1 : c.bottom - c.top + 1;
    // Diameters stay within 5 of the candidate's side and within 40..60: side 50 tries 45 to 55,
    // side 38 tries 40 to 43. For side 70 the range is empty and no cap is found.
    const int dLow = side - 5 > 40 ? side - 5 : 40;
    int dHigh = side + 5 < 60 ? side + 5 : 60;
    if (dHigh > across) dHigh = across;
    if (dLow > across) return 0;
    const int nearType = upright ? 1 : 3, farType = upright ? 2 : 4;
    Cap nearCap{0, 0, 0, 0}, farCap{0, 0, 0, 0};
    // Going downwards lets the larger diameter win a tie.
    for (int d = dHigh; d >= dLow; --d) {
        if (upright) {
            // Each cap is sought in a square at its own end of the window. With ww = 60 and d = 50
            // that makes 11 placements in each direction.
            BestCap(im, nearType, d, win.left, win.right - d + 1, win.top, win.top + ww - d, &nearCap);
            BestCap(im, farType, d, win.left + d - 1, win.right, win.bottom - ww + d, win.bottom, &farCap);
        } else {
            BestCap(im, nearType, d, win.left, win.left + wh - d, win.top, win.bottom - d + 1, &nearCap);
            BestCap(im, farType, d, win.right - wh + d, win.right, win.top + d - 1, win.bottom, &farCap);
        }
    }
    int best = 0;
    auto consider = [&](const PHRBox& box) {
        const int s = phrOblongScore(box, im, w);
        // The strict comparison keeps the earliest of equal boxes, and as the loops below start at
        // the window's edge, that is the longest.
        if (s > best) best = s, *out = box;
    };
    if (nearCap.score > 0 && nearCap.score >= farCap.score) {
        // The near cap wins ties and stays fixed while the opposite end moves inwards. The box
        // remains at least 10 pixels longer than the cap, so phrOblongScore sees the same
        // orientation.
        const PHRBox cap = CapBox(nearCap, nearType);
        if (upright)
            for (int b = win.bottom; b >= (c.bottom - 5 > cap.bottom + 10 ? c.bottom - 5 : cap.bottom + 10); --b)
                consider({cap.left, cap.top, cap.right, b});
        else
            for (int r = win.right; r >= (c.right - 5 > cap.right + 10 ? c.right - 5 : cap.right + 10); --r)
                consider({cap.left, cap.top, r, cap.bottom});
    } else if (farCap.score > 0) {
        // The mirror case: the far cap is fixed and the top or left end moves towards it, stopping
        // 10 pixels short of the cap's own box.
        const PHRBox cap = CapBox(farCap, farType);
        if (upright)
            for (int t = win.top; t <= (c.top + 5 < cap.top - 10 ? c.top + 5 : cap.top - 10); ++t)
                consider({cap.left, t, cap.right, cap.bottom});
        else
            for (int l = win.left; l <= (c.left + 5 < cap.left - 10 ? c.left + 5 : cap.left - 10); ++l)
                consider({l, cap.top, cap.right, cap.bottom});
    }
    return best;
}
