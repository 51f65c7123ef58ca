// Whether a point of a walked stroke is a place to cut it.
#include <cstdlib>

#include "imagelib/services/logger.h"
#include "imagelib/orientation/cjk_stroke_contour_walk.h"

namespace {

enum class Verdict { kBreak, kVectors };

// One coordinate of every point: rows or columns.
struct Axis {
    const uint8_t* v;
    int32_t last;  // index of the last point
    bool Same(int32_t i, int32_t j) const { return v[i] == v[j]; }
    bool EndsFlat() const { return Same(0, 1) && Same(last, last - 1); }
};

// Both ends of the stroke run flat along the axis: the bend is a real corner.
Verdict FlatEnds(const Axis& a) { return a.EndsFlat() ? Verdict::kVectors : Verdict::kBreak; }

// The neighbours of k differ in both row and column: decide from which side k sits on.
Verdict CornerShape(const Axis& row, const Axis& col, int32_t k)
{
    const int32_t dp = std::abs(col.v[k] - col.v[k - 1]) + std::abs(row.v[k] - row.v[k - 1]);
    const int32_t dn = std::abs(col.v[k] - col.v[k + 1]) + std::abs(row.v[k] - row.v[k + 1]);
    const int32_t L = row.last;
    if (dp >= dn) {
        if (row.Same(k, k + 1)) return row.Same(k - 2, k - 1) ? Verdict::kVectors : FlatEnds(row);
        if (!col.Same(k, k + 1)) return Verdict::kBreak;
        return col.Same(k - 2, k - 1) ? Verdict::kVectors : FlatEnds(col);
    }
    if (row.Same(k, k - 1)) {
        if (!row.Same(k + 2, k + 1)) return FlatEnds(row);
        return col.v[k] - col.v[0] <= 2 * (col.v[L] - col.v[k]) ? Verdict::kVectors : Verdict::kBreak;
    }
    if (!col.Same(k, k - 1)) return Verdict::kBreak;
    if (!col.Same(k + 2, k + 1)) return FlatEnds(col);
    return row.v[k] - row.v[0] <= 2 * (row.v[L] - row.v[k]) ? Verdict::kVectors : Verdict::kBreak;
}

// k sits at the end of a flat run along the axis while the other side leaves it.
int FlatRunRule(const Axis& a, int32_t k)
{
    if (k <= 3 || a.EndsFlat()) return 1;
    if (a.Same(k, k + 1)) return a.Same(k, k - 1) || a.Same(k - 1, k - 2) || a.Same(0, 1);
    if (!a.Same(k, k - 1)) return 0;
    return a.Same(k + 1, k + 2) || a.Same(a.last, a.last - 1);
}

int VectorRule(const Axis& row, const Axis& col, int32_t k)
{
    const int32_t n = row.last + 1;
    const int32_t near = n >= 5 ? 1 : 0, far = n >= 5 ? n - 2 : row.last;
    const int32_t a = row.v[near] - row.v[k], b = col.v[near] - col.v[k];
    const int32_t e = row.v[far] - row.v[k], f = col.v[far] - col.v[k];
    if ((a == 0 && f == 0) || (b == 0 && e == 0)) return 0;
    const bool ab = a * b != 0, ef = e * f != 0;
    if (ab && ef) {
        if ((a * b > 0) == (e * f > 0)) return 1;
        return (std::abs(a) <= 1 && std::abs(e) <= 1) || (std::abs(b) <= 1 && std::abs(f) <= 1);
    }
    if (!ab && !ef) return 1;
    return FlatRunRule(a == 0 || e == 0 ? row : col, k);
}

}  // namespace

int strokePointCheck(const AOStroke* stroke, int32_t k)
{
    MDBG(1, "", "", "[%s:%d] %s in \n", AO_STROKE_HERE);
    const int32_t n = AOPointCount(*stroke), L = n - 1;
    const Axis row{stroke->list_x, L}, col{stroke->list_y, L};
    int result = 1;
    if (k > 1 && k < n - 2 && row.v[L] - row.v[0] > 1 && col.v[L] - col.v[0] > 1) {
        Verdict v = Verdict::kVectors;
        if (!row.Same(k - 1, k + 1) && !col.Same(k - 1, k + 1)) v = CornerShape(row, col, k);
        result = v == Verdict::kVectors ? VectorRule(row, col, k) : 0;
    }
    MDBG(1, "", "", "[%s:%d] %s out\n", AO_STROKE_HERE);
    return result;
}

int CompareDescending(const void* a, const void* b)
{
    const int32_t x = *static_cast<const int32_t*>(a), y = *static_cast<const int32_t*>(b);
    return (y > x) - (y < x);
}
