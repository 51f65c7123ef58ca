// Skew of an object from edge fits along its four borders.
#include "imagelib/toolkit/form_line_skew.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "imagelib/toolkit/form_line_edge_points.h"
#include "imagelib/toolkit/form_line_segment_lists.h"
#include "imagelib/toolkit/geometry_helpers.h"

namespace {

// Estimates an object's skew by fitting lines to edge points sampled along its four borders.
// flrBorderEdgeAngles cuts each border into up to three strips, fits each with flrEdgeAngle and
// lets flrCombineEdgeAngles replace the directions of agreeing strips by that of a joint fit. The
// results are appended to one estimate array through a running index, at most three per border.
// flrConsensusAngle then turns that array into distinct angles ranked by how well they match the
// others. Directions are in degrees until that last step, which works in thousandths.
constexpr int32_t kStripPoints = 16;
constexpr int32_t kMaxFitPoints = 64;
constexpr double kAgree = 0.5;

// Agreement does not carry over: of 0, 0.4 and 0.8 degrees, the neighbours agree but the outer two
// do not. The case of two agreeing pairs in flrCombineEdgeAngles exists for this.
bool Agree(double a, double b) { return std::fabs(a - b) < kAgree; }

// One fit: its direction and score, false when the fit cannot be made.
bool Fit(const ZRPoint* pts, int32_t n, int32_t type, double* direction, int64_t* score)
{
    double a, b, c;
    int64_t q;
    if (zrFitLine(pts, n, &a, &b, &c, type, &q) != ZR_SUCCESS) return false;
    zrAtanDegrees(direction, a, b);
    *score = q;
    return true;
}

struct PointSet {
    const ZRPoint* pts;
    int32_t n;
};

// The sets' points in order, joined.
int32_t Join(std::initializer_list<PointSet> sets, ZRPoint* out)
{
    int32_t m = 0;
    for (const PointSet& s : sets)
        for (int32_t i = 0; i < s.n && m < kMaxFitPoints; ++i) out[m++] = s.pts[i];
    return m;
}

// The two-strip rule on directions a, b into out[0..1]; the joint score (-1 when the
// strips disagree).
int64_t TwoStrips(PointSet p, PointSet q, double a, double b, int32_t type, double out[2])
{
    // The strips' own directions are the fallback. They are replaced only if the joint direction
    // agrees with both, yet the joint score is returned even when the direction is not adopted.
    out[0] = a;
    out[1] = b;
    if (!Agree(a, b)) return -1;
    ZRPoint joined[kMaxFitPoints];
    double v = 0;
    int64_t score = -1;
    if (flrEdgeAngle(joined, Join({p, q}, joined), &v, type, &score) == ZR_SUCCESS && Agree(v, a) &&
        Agree(v, b))
        out[0] = out[1] = v;
    return score;
}

}  // namespace

ZRResult flrEdgeAngle(const ZRPoint* points, int32_t n, double* direction, int32_t fitType, int64_t* score)
{
    if (n > kMaxFitPoints) return ZR_ERR_PARAM;
    // On every failure the outputs stay untouched, which flrBorderEdgeAngles depends on for its
    // shared slots.
    if (n < 2) return -10;
    double best = 0;
    int64_t bestScore = -1;
    if (n <= 3) {
        if (!Fit(points, n, fitType, &best, &bestScore)) return -10;
    } else {
        // Each of the four fits leaves out one block of points, and the best score wins, so
        // outliers confined to one block can be excluded. For n = 16 the cuts are 0, 4, 8, 12, 16
        // and each fit uses 12 points; for n = 10 they are 0, 3, 5, 7, 10.
        const int32_t h = n / 2, q = n / 4;
        const int32_t cut[5] = {0, h - q, h, h + q, n};
        for (int32_t k = 0; k < 4; ++k) {
            ZRPoint kept[kMaxFitPoints];
            int32_t m = 0;
            for (int32_t i = 0; i < n; ++i)
                if (i < cut[k] || i >= cut[k + 1]) kept[m++] = points[i];
            double d;
            int64_t s;
            if (!Fit(kept, m, fitType, &d, &s)) continue;
            // Fit 1 beats fit 0 on a tie; fits 2 and 3 replace on a tie as well.
            if (k == 0 || s >= bestScore) {
                best = d;
                bestScore = s;
            }
        }
        if (bestScore < 0) return -10;
    }
    *direction = best;
    if (score) *score = bestScore;
    return ZR_SUCCESS;
}

ZRResult flrCombineEdgeAngles(const ZRPoint* p1, int32_t n1, const ZRPoint* p2, int32_t n2,
                              const ZRPoint* p3, int32_t n3, const double* dirs, int32_t first,
                              int32_t last, double* est, int32_t* index, int32_t fitType,
                              int64_t* score)
{
    if (last - first > 2) return ZR_ERR_RANGE;
    if (last < first) return ZR_ERR_PARAM;
    int64_t local = 0;
    int64_t* sc = score ? score : &local;
    double* out = est + *index;
    // A single strip is fitted again from its points, not taken from dirs, and adds an estimate
    // only if that succeeds. With two or three strips the index advances by that number
    // regardless.
    if (first == last) {
        if (flrEdgeAngle(p1, n1, &out[0], fitType, sc) == ZR_SUCCESS) ++*index;
        return ZR_SUCCESS;
    }
    // The point sets count from the strip called first: p1 belongs to dirs[first], not to dirs[0].
    const PointSet P[3] = {{p1, n1}, {p2, n2}, {p3, n3}};
    const double* a = dirs + first;
    if (last == first + 1) {
        *sc = TwoStrips(P[0], P[1], a[0], a[1], fitType, out);
        *index += 2;
        return ZR_SUCCESS;
    }
    *index += 3;
    const bool agree01 = Agree(a[0], a[1]), agree12 = Agree(a[1], a[2]), agree20 = Agree(a[2], a[0]);
    // The raw directions stand unless a joint fit below replaces them, and so does the score of
    // -1.
    out[0] = a[0], out[1] = a[1], out[2] = a[2];
    *sc = -1;
    const int pairs = int(agree01) + int(agree12) + int(agree20);
    if (pairs == 3) {
        ZRPoint joined[kMaxFitPoints];
        double v = 0;
        if (flrEdgeAngle(joined, Join({P[0], P[1], P[2]}, joined), &v, fitType, sc) != ZR_SUCCESS)
            return ZR_SUCCESS;
        // The joint direction takes the place of the strips it agrees with. When only the first
        // strip differs, its direction moves to the last place; flrConsensusAngle counts values,
        // so their order within a border carries no meaning there.
        const bool e0 = Agree(v, a[0]), e1 = Agree(v, a[1]), e2 = Agree(v, a[2]);
        if (e0 && e1) out[0] = out[1] = v, out[2] = e2 ? v : a[2];
        else if (!e0 && e1 && e2) out[0] = out[1] = v, out[2] = a[0];
        return ZR_SUCCESS;
    }
    // With no agreeing pair or just one, no joint fit is tried.
    if (pairs != 2) return ZR_SUCCESS;
    // The two agreeing pairs as (strip, strip, the strip outside); X first as listed.
    struct Pair {
        int s, t, other;
    } x, y;
    if (agree01 && agree12) x = {0, 1, 2}, y = {1, 2, 0};
    else if (agree20 && agree01) x = {2, 0, 1}, y = {0, 1, 2};
    else x = {1, 2, 0}, y = {2, 0, 1};
    double vx[2], vy[2];
    const int64_t sx = TwoStrips(P[x.s], P[x.t], a[x.s], a[x.t], fitType, vx);
    const int64_t sy = TwoStrips(P[y.s], P[y.t], a[y.s], a[y.t], fitType, vy);
    // The higher joint score wins. On a tie, y is chosen only if the strip it leaves out has more
    // points than the one x leaves out.
    const bool yWins = sy > sx || (sy == sx && P[y.other].n > P[x.other].n);
    const Pair& w = yWins ? y : x;
    const double* v = yWins ? vy : vx;
    out[0] = v[0], out[1] = v[1], out[2] = a[w.other];
    *sc = yWins ? sy : sx;
    return ZR_SUCCESS;
}

ZRResult flrBorderEdgeAngles(const uint8_t* pixels, int32_t width, int32_t height, uint16_t dpi,
                             const FLRObject* o, uint8_t label, double* estimates, int32_t capacity,
                             int32_t* count)
{
    *count = 0;
    if (capacity < int32_t(kFlrMaxEstimates * sizeof(double))) return ZR_ERR_SMALLBUF;
    // t is one inch in pixels and f is 4 mm; at 300 dpi they are 300 and 47.
    const int32_t t = dpi, f = int32_t(4 * dpi / 25.4);
    const int32_t L = o->iLeft, R = o->iRight, T = o->iTop, B = o->iBottom;
    // A failed fit writes nothing, so slot k then still holds the direction of strip k from an
    // earlier border, or 0 if there was none. The order of the border calls below therefore
    // matters.
    double slots[3] = {0, 0, 0};  // shared by every border of the call
    ZRPoint pts[3][kStripPoints];
    int32_t n[3];
    // Strips [lo, hi] along a border of extent e from a to z; the sampling box of each
    // comes from box(lo, hi).
    auto border = [&](int32_t e, int32_t a, int32_t z, int32_t side, int32_t type, auto box) {
        int32_t lo[3], hi[3], strips;
        // At 300 dpi a border from 0 to 999 with extent 1000 gets the strips 0..300, 349..649 and
        // 699..999. Between two and three inches only the end strips are used, and a border of 4
        // mm or less gives no estimate.
        if (e > 3 * t) strips = 3, lo[0] = a, hi[0] = a + t, lo[1] = (a + z - t) / 2, hi[1] = (a + z + t) / 2, lo[2] = z - t, hi[2] = z;
        else if (e > 2 * t) strips = 2, lo[0] = a, hi[0] = a + t, lo[1] = z - t, hi[1] = z;
        else if (e > f) strips = 1, lo[0] = a, hi[0] = z;
        else return;
        for (int32_t k = 0; k < strips; ++k) {
            ZRRect r = box(lo[k], hi[k]);
            flrSampleEdgePoints(pixels, width, height, dpi, r.iLeft, r.iRight, r.iTop, r.iBottom, label,
                                kStripPoints, pts[k], int32_t(sizeof(pts[k])), &n[k], side);
            flrEdgeAngle(pts[k], n[k], &slots[k], type, nullptr);
        }
        flrCombineEdgeAngles(pts[0], n[0], pts[1], strips > 1 ? n[1] : 0, pts[2], strips > 2 ? n[2] : 0,
                             slots, 0, strips - 1, estimates, count, type, nullptr);
    };
    const int32_t W = o->iWidth, H = o->iHeight;
    // Each box reaches at most one inch into the object and stops at the opposite side. Horizontal
    // borders use fit type 2 and vertical ones type 1, so the regression runs along the border and
    // a steep edge does not degrade it.
    border(W, L, R, kFlrSideBottom, 2, [&](int32_t lo, int32_t hi) { return ZRRect{lo, hi, std::max(T, B - t), B}; });
    border(W, L, R, kFlrSideTop, 2, [&](int32_t lo, int32_t hi) { return ZRRect{lo, hi, T, std::min(B, T + t)}; });
    border(H, T, B, kFlrSideRight, 1, [&](int32_t lo, int32_t hi) { return ZRRect{std::max(L, R - t), R, lo, hi}; });
    border(H, T, B, kFlrSideLeft, 1, [&](int32_t lo, int32_t hi) { return ZRRect{L, std::min(R, L + t), lo, hi}; });
    return ZR_SUCCESS;
}

ZRResult flrConsensusAngle(const double* estimates, int32_t count, int32_t angles[kFlrMaxEstimates],
                           int32_t* angleCount)
{
    // value, occurrences, spread, largest distance
    int32_t votes[kFlrMaxEstimates][4];
    int32_t distinct = 0;
    for (int32_t i = 0; i < std::min(count, kFlrMaxEstimates); ++i) {
        // Estimates equal to the thousandth of a degree share one entry: 1.2344 becomes 1234.
        const int32_t m = int32_t(estimates[i] * 1000 + 0.5);
        int32_t k = 0;
        while (k < distinct && votes[k][0] != m) ++k;
        if (k == distinct) votes[distinct++][0] = m, votes[k][1] = 0;
        ++votes[k][1];
    }
    if (distinct == 0) {
        // The caller always receives at least one angle.
        angles[0] = 0;
        *angleCount = 1;
        return ZR_SUCCESS;
    }
    for (int32_t k = 0; k < distinct; ++k) {
        int64_t sum = 0;
        int32_t largest = 0;
        for (int32_t j = 0; j < distinct; ++j) {
            if (j == k) continue;
            // Distances are taken modulo a quarter turn and folded to 0..45000, so horizontal and
            // vertical borders support each other: 1000 and -89000 are 0 apart, and 88700 and
            // -1000 are 300 apart.
            int32_t d = int32_t(std::llabs(int64_t(votes[k][0]) - votes[j][0]) % 90000);
            if (d > 45000) d = 90000 - d;
            sum += d;
            largest = std::max(largest, d);
        }
        // Leaving out the largest distance keeps one stray estimate from spoiling the rest. Among
        // 500, 600 and 40000, the value 500 has distances 100 and 39500 and so a spread of 100,
        // while 40000 has a spread of 39400.
        votes[k][2] = int32_t(sum - largest);
        votes[k][3] = largest;
    }
    std::qsort(votes, size_t(distinct), sizeof(votes[0]), flrCompareAngleVotes);
    for (int32_t k = 0; k < distinct; ++k) angles[k] = votes[k][0];
    *angleCount = distinct;
    return ZR_SUCCESS;
}
