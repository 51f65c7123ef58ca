/*
 * Turns a traced glyph contour into a template's ring of window centres. MakeChain flattens the
 * points into x, y pairs, has CPRShapeFromContour fill ox and oy with the outline, then samples
 * that outline at 20 places. ChainHolds has the last word, so a true result means the invariants
 * were checked.
 */
#include "tools/glyph_templates/chain_maker.h"

#include "imagelib/orientation/glyph_outline.h"

namespace glyphs {

namespace {

// Twice the signed area; positive is clockwise when y grows downwards.
template <typename X, typename Y>
int64_t Area2(int n, X x, Y y)
{
    int64_t a = 0;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        // Shoelace term, widened to 64 bits before multiplying. The square (0,0), (1,0), (1,1),
        // (0,1) runs clockwise on the screen and sums to 0 + 1 + 1 + 0 = 2.
        a += int64_t(x(i)) * y(j) - int64_t(x(j)) * y(i);
    }
    return a;
}

}  // namespace

bool MakeChain(const std::vector<ZRPoint>& contour, Chain& out)
{
    const int n = int(contour.size());
    if (n < 6 || n > kCPRMaxContourPoints) return false;
    std::vector<int32_t> flat(2 * n), tx(kCPRMaxContourPoints), ty(kCPRMaxContourPoints);
    std::vector<int32_t> ox(kCPRMaxOutlinePoints), oy(kCPRMaxOutlinePoints);
    for (int i = 0; i < n; ++i) flat[2 * i] = contour[i].x, flat[2 * i + 1] = contour[i].y;
    CPRGlyphShape shape;
    if (!CPRShapeFromContour(flat.data(), n, CPRTurnOf(0), CPRWork{tx.data(), ty.data(), ox.data(), oy.data()},
                             shape))
        return false;
    const int m = shape.iOutlineCount;
    const bool clockwise = Area2(m, [&](int i) { return ox[i]; }, [&](int i) { return oy[i]; }) > 0;
    int start = -1;
    for (int i = 0; i < m; ++i)
        if (oy[i] == 0 && (start < 0 || ox[i] < ox[start])) start = i;
    if (start < 0) return false;
    for (int k = 0; k < 20; ++k) {
        // With m = 50 the steps are 0, 2, 5, 7 and so on up to 47. The step stays below m, so
        // adding m once keeps the backward index from going negative; an outline of fewer than 20
        // points repeats some of them.
        const int step = int(int64_t(k) * m / 20);
        const int i = clockwise ? (start + step) % m : (start - step + m) % m;
        out[k] = {int8_t(ox[i]), int8_t(oy[i])};
    }
    out[20] = out[0];
    return ChainHolds(out);
}

bool ChainHolds(const Chain& c)
{
    for (const auto& p : c)
        if (p[0] < 0 || p[0] > 99 || p[1] < 0 || p[1] > 99) return false;
    if (c[0][1] != 0 || c[20] != c[0]) return false;
    // Twenty points are enough: c[20] repeats the start, and Area2 wraps round to close the ring.
    return Area2(20, [&](int i) { return c[i][0]; }, [&](int i) { return c[i][1]; }) > 0;
}

}  // namespace glyphs
