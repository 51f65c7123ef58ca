/*
 * Answers geometric questions about traced strokes from their stored points, mostly by integer
 * arithmetic on the chord between first and last point. The tests keep no state and leave the
 * strokes unchanged; results go out through return codes and pointers. Strokes without points are
 * caught before their lists are read, and a failed search leaves the caller's index or position as
 * it was.
 */
#include "imagelib/orientation/cjk_stroke_geometry.h"

#include <algorithm>
#include <cstdlib>

namespace {

int32_t PointCount(const AOStroke* s) { return AOPointCount(*s); }

// A start on the last or last but one point leaves no point to test and gives 0.
int BendSearch(const AOStroke* s, int32_t* index, int32_t start)
{
    const int32_t num = PointCount(s);
    if (start < 0 || start >= num) return 0;
    const int32_t r1 = s->list_x[start], c1 = s->list_y[start];
    const int32_t r2 = s->list_x[num - 1], c2 = s->list_y[num - 1];
    int32_t best = 0, at = -1;
    for (int32_t k = start + 1; k <= num - 2; ++k) {
        const int32_t r = s->list_x[k], c = s->list_y[k];
        int32_t v = DoubleTriangleArea(r1, c1, r2, c2, r, c);
        // The bonus is a whole-number fifth, so an area of 30 becomes 36 while one of 4 stays 4.
        // The strict test below keeps the earliest point on a tie.
        if (r == s->max_x || r == s->min_x || c == s->max_y || c == s->min_y) v += v / 5;
        if (v > best) best = v, at = k;
    }
    if (best <= 0) return 0;
    *index = at;
    return 1;
}

// Gives the chord as first point minus last, not its length. A stroke without points gives 0, 0,
// which IsStrokeParallel relies on because it ignores the return value.
int32_t ChordLength(const AOStroke* s, int64_t* dx, int64_t* dy)
{
    const int32_t num = PointCount(s);
    if (num == 0) return *dx = *dy = 0, 0;
    *dx = int64_t(s->list_x[0]) - s->list_x[num - 1];
    *dy = int64_t(s->list_y[0]) - s->list_y[num - 1];
    return 1;
}

int32_t LongestDiagonal(const AOStroke* set, int32_t n)
{
    int32_t most = 0;
    for (int32_t i = 0; i < n; ++i)
        if (set[i].ori > 3) most = std::max(most, set[i].num);
    return most;
}

}  // namespace

// The products are 32-bit, so coordinates must be small; byte coordinates stay within 130050.
// Points (0, 0), (10, 0) and (5, 3) give 30.
int32_t DoubleTriangleArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3)
{
    return std::abs((x1 - x3) * (y2 - y3) - (x2 - x3) * (y1 - y3));
}

int strokeAnalysis(const AOStroke* stroke, int32_t* index)
{
    return BendSearch(stroke, index, 0);
}

int strokeAnalysisEx(const AOStroke* stroke, int32_t* index, int32_t start)
{
    return BendSearch(stroke, index, start);
}

int StrokeLineFitRange(const uint8_t* a, const uint8_t* b, int32_t start, int32_t end, int32_t step, int32_t n,
                       double* slope, double* intercept)
{
    int64_t sa = 0, sb = 0, saa = 0, sab = 0;
    for (int32_t i = start; i <= end; ++i) {
        const int64_t x = a[int64_t(i) * step], y = b[int64_t(i) * step];
        sa += x, sb += y, saa += x * x, sab += x * y;
    }
    // n must equal end - start + 1 for a true fit, since it is not derived from the range. For a =
    // 1, 2, 3 and b = 2, 4, 6 with n 3, d is 6, the slope 2 and the intercept 0.
    const int64_t d = int64_t(n) * saa - sa * sa;
    if (start > end || d == 0 || n == 0) {
        *slope = 1000.0;
        *intercept = 0.0;
        return 90;
    }
    *slope = double(int64_t(n) * sab - sa * sb) / double(d);
    *intercept = (double(sb) - double(sa) * *slope) / n;
    return 0;
}

int IsStrokeParallel(const AOStroke* s, const AOStroke* t)
{
    int64_t sx, sy, tx, ty;
    ChordLength(s, &sx, &sy);
    ChordLength(t, &tx, &ty);
    const int64_t ls = sx * sx + sy * sy, lt = tx * tx + ty * ty;
    if (ls == 0 || lt == 0) return 0;
    const int64_t dot = sx * tx + sy * ty;
    // Squaring drops the sign, so chords traced in opposite directions count as parallel too.
    // Chords (10, 0) and (10, 5) give 0.8 and pass; (10, 0) and (10, 7) give about 0.67 and fail.
    return double(dot * dot) / (double(ls) * double(lt)) > 0.7 ? 1 : 0;
}

const AOStroke* PickLongerDiagonalSet(const AOStroke* a, int32_t na, const AOStroke* b, int32_t nb)
{
    const int32_t ma = LongestDiagonal(a, na), mb = LongestDiagonal(b, nb);
    // Equal non-zero lengths keep a.
    return mb > ma || ma == 0 ? b : a;
}

int FindRiseUnderVertical(const AOStroke* strokes, const AOWord* word, int32_t n)
{
    if (n <= 0 || word->rise_num1 + word->rise_num2 <= 0) return 0;
    const int32_t* lists[2] = {word->rise_list1, word->rise_list2};
    const int32_t counts[2] = {std::clamp<int32_t>(word->rise_num1, 0, kAOWordListCapacity),
                               std::clamp<int32_t>(word->rise_num2, 0, kAOWordListCapacity)};
    for (int32_t v = 0; v < n; ++v) {
        const AOStroke& vert = strokes[v];
        if (vert.ori != kAOVertical || PointCount(&vert) == 0) continue;
        const int32_t r = vert.list_x[0], c = vert.list_y[0];
        for (int l = 0; l < 2; ++l)
            for (int32_t i = 0; i < counts[l]; ++i) {
                const int32_t at = lists[l][i];
                if (at < 0 || at >= n || PointCount(&strokes[at]) == 0) continue;
                const int32_t r2 = strokes[at].list_x[0], c2 = strokes[at].list_y[0];
                // For a vertical stroke starting at (10, 20), the rising one must start in rows 10
                // to 12 and columns 18 to 20.
                if (r <= r2 && r2 <= r + 2 && c - 2 <= c2 && c2 <= c) return -1;
            }
    }
    return 0;
}

int PaintStrokeFromEdge(const uint8_t* mask, uint8_t* out, const AOStroke* stroke, int32_t stride, int32_t* p)
{
    const int32_t num = PointCount(stroke);
    if (*p <= 2 || *p > num - 2) return 0;
    auto offInk = [&](int32_t k) { return mask[int64_t(stroke->list_x[k]) * stride + stroke->list_y[k]] != 255; };
    // The window stops before the last point, though painting includes it. With *p at 10, 40
    // points and ink that ends at point 11, the window is 8 to 12, m is 3, and points 11 to 39 are
    // painted.
    const int32_t first = *p - 2, last = std::min(*p + 2, num - 2);
    int32_t m = -1;
    for (int32_t k = first + 1; k <= last && m < 0; ++k)
        if (offInk(k) != offInk(first)) m = k - first;
    if (m < 0) return 0;
    *p = first + m;
    for (int32_t k = *p; k < num; ++k) out[int64_t(stroke->list_x[k]) * stride + stroke->list_y[k]] = 255;
    return 2;
}
