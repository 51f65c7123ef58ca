/*
 * Compares a closed glyph outline, given as parallel x and y arrays, with patterns that depend on
 * the order of its points. The template walk starts at the point nearest the first window and goes
 * once round the outline. The two digit-5 vetoes instead chain five searches, each starting where
 * the previous one ended, and then compare the points found. Indices wrap at n, so it does not
 * matter where the outline begins, but its direction does.
 */
#include "imagelib/orientation/path_match.h"

int CPRPathMatch(const int32_t* x, const int32_t* y, int n, const CPRPath& p)
{
    if (n < 1) return 0;
    const int32_t cx = (p.aiTightXLo[0] + p.aiTightXHi[0]) >> 1;
    const int32_t cy = (p.aiTightYLo[0] + p.aiTightYHi[0]) >> 1;
    int start = -1;
    // The squared distance may be at most 200: an offset of (10, 10) is accepted, (11, 9) with 202
    // is not. Only even indices are tried, and the first of equal distances wins.
    int32_t best = 201;
    for (int i = 0; i < n; i += 2) {
        const int32_t d = (x[i] - cx) * (x[i] - cx) + (y[i] - cy) * (y[i] - cy);
        if (d < best) {
            best = d;
            start = i;
        }
    }
    if (start < 0) return 0;
    int j = 0;
    for (int step = 0; step < n; ++step) {
        const int i = (start + step) % n;
        // Strictly inside the tight window j moves on to the next one; otherwise the point must
        // lie in the loose window j, edges included. A point advances j by one at most, so an
        // outline of fewer than 21 points cannot match.
        if (p.aiTightXLo[j] < x[i] && x[i] < p.aiTightXHi[j] && p.aiTightYLo[j] < y[i] &&
            y[i] < p.aiTightYHi[j]) {
            ++j;
        } else if (x[i] < p.aiLooseXLo[j] || x[i] > p.aiLooseXHi[j] || y[i] < p.aiLooseYLo[j] ||
                   y[i] > p.aiLooseYHi[j]) {
            return 0;
        }
    }
    return j > 20 ? 1 : 0;
}

namespace {

// One search of a veto: a qualifying point that improves on the best so far, walked
// circularly from `from` up to, not including, `end`. Returns the last such index or -1.
template <typename Qualifies, typename Improves>
int Search(int from, int end, int n, Qualifies qualifies, Improves improves)
{
    int found = -1;
    for (int i = from; i != end; i = (i + 1) % n)
        if (qualifies(i) && improves(i)) found = i;
    return found;
}

// The start of a veto: the first point on row `row` with the best x, else 0.
template <typename Better>
int StartOnRow(const int32_t* x, const int32_t* y, int n, int32_t row, int32_t initial, Better better)
{
    int a = 0;
    int32_t bx = initial;
    for (int i = 0; i < n; ++i)
        if (y[i] == row && better(x[i], bx)) {
            bx = x[i];
            a = i;
        }
    return a;
}

}  // namespace

// The two vetoes look for the digit 5's hook and belly; their bounds are not mirror
// images of each other, so each keeps its own chain of searches.
int CPRUprightFiveVeto(const int32_t* x, const int32_t* y, int n)
{
    const auto less = [](int32_t a, int32_t b) { return a < b; };
    const int a = StartOnRow(x, y, n, 0, 100, less);
    // The walk ends just before its start point; with n = 1 both are the same and there is nothing
    // to search.
    const int e = (a - 1 + n) % n;
    if (e == a) return 0;
    int32_t bx = -1, by = -1;
    // Both coordinates must improve together, so the chain is greedy: (55,5), (60,10), (58,20),
    // (70,15) keeps the first two, skips the third and ends on the fourth.
    const int p1 = Search(a, e, n, [&](int i) { return x[i] > 50 && y[i] < 40; },
                          [&](int i) { return x[i] > bx && y[i] > by ? (bx = x[i], by = y[i], true) : false; });
    if (p1 < 0) return 0;
    bx = by = 100;
    // Starts at p1 itself, which may be found again; the strict comparison at the end then refuses
    // the pattern.
    const int p2 = Search(p1, e, n, [&](int i) { return x[i] > 50 && y[i] < 40; },
                          [&](int i) { return x[i] < bx && y[i] < by ? (bx = x[i], by = y[i], true) : false; });
    if (p2 < 0) return 0;
    bx = 100;
    const int p3 = Search(p2, e, n, [&](int i) { return x[i] < 10 && y[i] > 50; },
                          [&](int i) { return x[i] < bx ? (bx = x[i], true) : false; });
    if (p3 < 0) return 0;
    by = 100;
    const int p4 = Search(p3, e, n, [&](int i) { return x[i] == 50 && y[i] > 30 && y[i] < 70; },
                          [&](int i) { return y[i] < by ? (by = y[i], true) : false; });
    if (p4 < 0) return 0;
    bx = 100;
    const int p5 = Search(p4, e, n, [&](int i) { return y[i] >= 21 && y[i] <= 69; },
                          [&](int i) { return x[i] < bx ? (bx = x[i], true) : false; });
    if (p5 < 0) return 0;
    // Holds when p2 lies above and left of p1, and p5 above and left of p4.
    return x[p2] < x[p1] && y[p2] < y[p1] && x[p5] < x[p4] && y[p5] < y[p4];
}

// Follows the upright veto with directions reversed. Its search bounds are the upright ones taken
// from 100, so rows 21..69 become 31..79, but the start row 0 becomes 99.
int CPRInvertedFiveVeto(const int32_t* x, const int32_t* y, int n)
{
    const auto greater = [](int32_t a, int32_t b) { return a > b; };
    const int a = StartOnRow(x, y, n, 99, -1, greater);
    const int e = (a - 1 + n) % n;
    if (e == a) return 0;
    int32_t bx = 100, by = 100;
    const int p1 = Search(a, e, n, [&](int i) { return x[i] < 50 && y[i] > 60; },
                          [&](int i) { return x[i] < bx && y[i] < by ? (bx = x[i], by = y[i], true) : false; });
    if (p1 < 0) return 0;
    bx = by = -1;
    const int p2 = Search(p1, e, n, [&](int i) { return x[i] < 50 && y[i] > 60; },
                          [&](int i) { return x[i] > bx && y[i] > by ? (bx = x[i], by = y[i], true) : false; });
    if (p2 < 0) return 0;
    bx = -1;
    const int p3 = Search(p2, e, n, [&](int i) { return x[i] > 90 && y[i] <= 49; },
                          [&](int i) { return x[i] > bx ? (bx = x[i], true) : false; });
    if (p3 < 0) return 0;
    by = -1;
    const int p4 = Search(p3, e, n, [&](int i) { return x[i] == 50 && y[i] > 30 && y[i] < 70; },
                          [&](int i) { return y[i] > by ? (by = y[i], true) : false; });
    if (p4 < 0) return 0;
    bx = -1;
    const int p5 = Search(p4, e, n, [&](int i) { return y[i] >= 31 && y[i] <= 79; },
                          [&](int i) { return x[i] > bx ? (bx = x[i], true) : false; });
    if (p5 < 0) return 0;
    return x[p1] < x[p2] && y[p1] < y[p2] && x[p4] < x[p5] && y[p4] < y[p5];
}
