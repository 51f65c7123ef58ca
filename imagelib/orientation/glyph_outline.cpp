/*
 * Turns a glyph contour into a normalised outline and describes how far each side of its box lies
 * from the ink. The points are rotated, scaled to 0..99 on each axis separately and joined into a
 * closed chain of one-step points. Eleven depths per side are then read from that chain and
 * reduced to a side code. The resulting shape borrows the caller's work buffers, so it holds only
 * until they are used again.
 */
#include "imagelib/orientation/glyph_outline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

CPRTurn CPRTurnOf(int degrees)
{
    const double r = degrees * M_PI / 180.0;
    return {int32_t(std::cos(r) * 1024.0), int32_t(std::sin(r) * 1024.0)};
}

// The tests run in order and the first that holds wins. A middle depth of 40 is concave if the two
// depths at both ends are smaller, and 5 is convex if they are all larger. Flat ignores two depths
// at each end, shallow one.
int32_t CPRSideCode(const int32_t* p)
{
    const int32_t m = p[5];
    const bool aboveEnds = m > p[0] && m > p[1] && m > p[9] && m > p[10];
    const bool belowEnds = m < p[0] && m < p[1] && m < p[9] && m < p[10];
    if (m > 50 || (m >= 31 && aboveEnds)) return CPR_PROFILE_CONCAVE;
    if (m <= 9 && belowEnds) return CPR_PROFILE_CONVEX;
    if (std::all_of(p + 2, p + 9, [](int32_t v) { return v <= 9; })) return CPR_PROFILE_FLAT;
    if (std::all_of(p + 1, p + 10, [](int32_t v) { return v <= 29; })) return CPR_PROFILE_SHALLOW;
    return CPR_PROFILE_OTHER;
}

namespace {

// Appends the one-step points from point i to point j; false when they would not fit.
bool FillSegment(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const CPRWork& w, int32_t& count)
{
    const int32_t dx = x1 - x0, dy = y1 - y0;
    // The longer axis advances one pixel per point. From (0,0) to (4,2) this gives (0,0), (1,0),
    // (2,1), (3,1); the end is left to the next segment, and equal points add nothing, so d is
    // never 0 as a divisor.
    const int32_t d = std::max(std::abs(dx), std::abs(dy));
    if (d > kCPRMaxOutlinePoints - count) return false;
    for (int32_t s = 0; s < d; ++s) {
        w.outlineX[count] = x0 + s * dx / d;
        w.outlineY[count] = y0 + s * dy / d;
        ++count;
    }
    return true;
}

// Bottom and left are stored in reverse, so the four profiles run clockwise around the glyph.
void MeasureDepths(const int32_t* x, const int32_t* y, int32_t n, CPRGlyphShape& g)
{
    int32_t gx[11], gy[11], bottom[11] = {}, right[11] = {};
    for (int k = 0; k <= 10; ++k) {
        gx[k] = k * g.iExtentX / 10;
        gy[k] = k * g.iExtentY / 10;
        // A sample line that meets no outline point keeps the full extent as its depth.
        g.aiTop[k] = g.iExtentY;
        g.aiLeft[k] = g.iExtentX;
    }
    for (int32_t i = 0; i < n; ++i)
        for (int k = 0; k <= 10; ++k) {
            // Exact comparison is enough because neighbouring outline points differ by at most 1
            // and cannot jump over a sample line.
            if (x[i] == gx[k]) {
                g.aiTop[k] = std::min(g.aiTop[k], y[i]);
                bottom[10 - k] = std::max(bottom[10 - k], y[i]);
            }
            if (y[i] == gy[k]) {
                g.aiLeft[10 - k] = std::min(g.aiLeft[10 - k], x[i]);
                right[k] = std::max(right[k], x[i]);
            }
        }
    for (int k = 0; k <= 10; ++k) {
        g.aiBottom[k] = g.iExtentY - bottom[k];
        g.aiRight[k] = g.iExtentX - right[k];
    }
    g.iTopCode = CPRSideCode(g.aiTop);
    g.iRightCode = CPRSideCode(g.aiRight);
    g.iBottomCode = CPRSideCode(g.aiBottom);
    g.iLeftCode = CPRSideCode(g.aiLeft);
}

}  // namespace

bool CPRShapeFromContour(const int32_t* points, int n, CPRTurn turn, const CPRWork& w,
                         CPRGlyphShape& g)
{
    if (n < 1 || n > kCPRMaxContourPoints) return false;
    for (int i = 0; i < n; ++i) {
        const int32_t x = points[2 * i], y = points[2 * i + 1];
        w.turnedX[i] = x * turn.c - y * turn.s;
        w.turnedY[i] = x * turn.s + y * turn.c;
    }
    const auto [minX, maxX] = std::minmax_element(w.turnedX, w.turnedX + n);
    const auto [minY, maxY] = std::minmax_element(w.turnedY, w.turnedY + n);
    const int32_t x0 = *minX, y0 = *minY, x1 = *maxX, y1 = *maxY;
    // At least 1, since it is used as a divisor below.
    const int32_t width = x1 > x0 ? x1 - x0 : 1;
    const int32_t height = y1 > y0 ? y1 - y0 : 1;
    // Rejects sides further apart than about 1 to 3: at width 300, height 99 is dropped and 100 is
    // kept.
    if (height < width / 3 || height / 3 > width) return false;

    // 64-bit products: turned coordinates carry the factor 1024 and can reach 2^21.
    for (int i = 0; i < n; ++i) {
        w.turnedX[i] = int32_t(int64_t(w.turnedX[i] - x0) * 99 / width);
        w.turnedY[i] = int32_t(int64_t(w.turnedY[i] - y0) * 99 / height);
    }
    // 99, or 0 when the glyph has no size along this axis.
    g.iExtentX = int32_t(int64_t(x1 - x0) * 99 / width);
    g.iExtentY = int32_t(int64_t(y1 - y0) * 99 / height);

    int32_t count = 0;
    for (int i = 0; i < n; ++i) {
        // The last point is joined to the first to close the outline.
        const int j = i + 1 < n ? i + 1 : 0;
        if (!FillSegment(w.turnedX[i], w.turnedY[i], w.turnedX[j], w.turnedY[j], w, count)) return false;
    }
    if (count == 0) return false;  // a single point has no outline to walk
    g.aiOutlineX = w.outlineX;
    g.aiOutlineY = w.outlineY;
    g.iOutlineCount = count;
    MeasureDepths(w.outlineX, w.outlineY, count, g);
    return true;
}
