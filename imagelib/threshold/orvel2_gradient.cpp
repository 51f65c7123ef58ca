/*
 * Sorts thumbnail cells into flat, weak edge and strong edge by how steeply the gray changes
 * around them. GradientClasses drives the steps: gradientMaps adds gradients into two maps of
 * 16-bit cells, byteForm squeezes both to bytes in place and counts them into histograms, and
 * EdgeLevel derives a cut from each histogram. classify then overwrites the first map with the
 * classes, so the histograms and cuts have to be finished before it runs. Both maps must arrive
 * cleared, because cells add to their neighbours' sums.
 */
#include "imagelib/threshold/orvel2_gradient.h"

#include "imagelib/threshold/engine_log.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace orvel2 {
namespace {

// Cell i takes bytes 2i and 2i + 1; memcpy keeps the access free of alignment and aliasing trouble
// on a byte buffer.
uint16_t load16(const uint8_t* map, int64_t i)
{
    uint16_t v;
    std::memcpy(&v, map + 2 * i, 2);
    return v;
}

void store16(uint8_t* map, int64_t i, uint16_t v)
{
    std::memcpy(map + 2 * i, &v, 2);
}

// Adds to a 16-bit cell (wrapping) and returns the new value.
uint16_t add16(uint8_t* map, int64_t i, int v)
{
    const uint16_t n = static_cast<uint16_t>(load16(map, i) + v);
    store16(map, i, n);
    return n;
}

// Starting at 255 keeps byteForm's divisor above zero and leaves weak maps unstretched: with a
// maximum of 255, v * 255 / 255 is v.
struct GradientPass {
    int max3 = 255, max5 = 255;
};

__attribute__((noinline)) GradientPass gradientMaps(const uint8_t* thumbnail, uint8_t* e3, uint8_t* e5, int64_t TW, const CellRect& rc,
                          int64_t yLast)
{
    GradientPass gp;
    for (int64_t y = rc.y0; y <= yLast; ++y) {
        for (int64_t x = rc.x0; x < rc.x1; ++x) {
            const int64_t i = y * TW + x;
            const uint8_t* p = thumbnail + i;
            auto q = [&](int64_t dy, int64_t dx) { return int(p[dy * TW + dx]); };
            // Every tap is read before the maps are written: the maps are bytes too,
            // and a store through them would make the compiler read the taps again.
            const int L = q(-1, -1) + 2 * q(0, -1) + q(1, -1);
            const int Q = q(-1, 0) + 2 * q(0, 0) + q(1, 0);
            const int R = q(-1, 1) + 2 * q(0, 1) + q(1, 1);
            const int U = q(-1, -1) + 2 * q(-1, 0) + q(-1, 1);
            const int M = q(0, -1) + 2 * q(0, 0) + q(0, 1);
            const int D = q(1, -1) + 2 * q(1, 0) + q(1, 1);
            const int gx = R - L, gy = D - U;
            const int L2 = q(-2, -2) + 2 * q(0, -2) + q(2, -2);
            const int R2 = q(-2, 2) + 2 * q(0, 2) + q(2, 2);
            const int U2 = q(-2, -2) + 2 * q(-2, 0) + q(-2, 2);
            const int D2 = q(2, -2) + 2 * q(2, 0) + q(2, 2);
            const int gx2 = R2 - L2, gy2 = D2 - U2;
            // Both offsets step two cells towards the darker side: a brighter right side (gx2 > 0)
            // gives dx = -2, a brighter left side +2.
            const int64_t dx = 4 * int64_t(gx2 < 0) - 2, dy = 4 * TW * int64_t(gy2 < 0) - 2 * TW;
            const int64_t diag = dy + dx;
            const int centre = p[0], atDiag = p[diag];
            // Picks the darker of the axis cell and the diagonal cell, the diagonal on a tie. If
            // the centre is darker than both, the result is 0 and the gradient is credited to the
            // centre itself.
            auto darkest = [&](int64_t axis) {
                const int64_t less = p[axis] < atDiag;
                const int64_t cand = diag + less * (axis - diag);
                const int candValue = less ? p[axis] : atDiag;
                return int64_t(centre >= candValue) * cand;
            };
            const int64_t toY = darkest(dy), toX = darkest(dx);

            // Index arithmetic rather than branches: the signs are unpredictable.
            const int a = add16(e3, i - 1 + 2 * int64_t(gx < 0), std::abs(gx));
            const int b = add16(e3, i - TW + 2 * TW * int64_t(gy < 0), std::abs(gy));
            const uint16_t self = static_cast<uint16_t>(std::abs(gx) + std::abs(gy) + std::abs(Q - L) + std::abs(M - U));
            // The store replaces what the cells to the left and above have already added here;
            // additions from the right and from below come later and stay. The maximum also covers
            // sums that get replaced, so it is an upper bound on the final cells.
            store16(e3, i, self);
            gp.max3 = std::max({gp.max3, a, b, int(self)});
            const int c = add16(e5, i + toY, std::abs(gy2));
            const int e = add16(e5, i + toX, std::abs(gx2));
            gp.max5 = std::max({gp.max5, c, e});
        }
    }
    return gp;
}

// Rewrites the rectangle's 16-bit cells as bytes in place and clears everything
// else of the area, so that cells outside the rectangle read as 0.
void byteForm(uint8_t* map, const Geometry& g, const CellRect& rc, int64_t yLast, int maxValue,
              uint32_t (&hist)[256], uint64_t& sum)
{
    const int64_t TW = static_cast<int64_t>(g.TW);
    for (int64_t y = rc.y0; y <= yLast; ++y)
        for (int64_t x = rc.x0; x < rc.x1; ++x) {
            // Ascending order makes the in-place rewrite work: byte i lies inside 16-bit cell i /
            // 2, which has already been read or lies outside the rectangle.
            const int64_t i = y * TW + x;
            const uint32_t v = load16(map, i);
            store16(map, i, 0);
            // With a maximum of 1020 a value of 510 becomes 127. No cell exceeds the maximum, so
            // the quotient fits a byte.
            const uint8_t b = static_cast<uint8_t>(v * 255u / uint32_t(maxValue));
            map[i] = b;
            ++hist[b];
            sum += b;
        }
    const uint64_t cells = g.TW * g.TH;
    std::memset(map + cells, 0, 2 * g.T - cells);
    for (int64_t y = 0; y < int64_t(g.TH); ++y) {
        uint8_t* row = map + y * TW;
        if (y < rc.y0 || y > yLast || rc.x0 >= rc.x1) {
            std::memset(row, 0, g.TW);
            continue;
        }
        std::memset(row, 0, rc.x0);
        std::memset(row + rc.x1, 0, g.TW - rc.x1);
    }
}

// The 5 x 5 test reads only low bits; a centre whose bit is 0 always comes out flat,
// and a set centre goes flat when at most one of its 24 neighbours is set (what the
// isolated-cell table gives for every reachable group code).
__attribute__((noinline)) void classify(uint8_t* cls, const uint8_t* e5, const uint8_t* thumbnail, int64_t TW, const CellRect& rc,
              uint8_t tA, uint8_t tB)
{
    // One sweep does two jobs: it classifies cell (x, y), then tests the cell two rows up and two
    // columns left, whose 5 x 5 window has just been completed. Cells already turned flat no
    // longer count as set, so the result depends on raster order.
    for (int64_t y = rc.y0; y < rc.y1; ++y)
        for (int64_t x = rc.x0; x < rc.x1; ++x) {
            const int64_t i = y * TW + x;
            // The map still holds the gradient byte here and is overwritten just below, so it has
            // to be read first.
            const uint8_t e3 = cls[i];
            if (e3 < tA)
                cls[i] = e5[i] < tB ? kClassFlat : kClassWeakEdge;
            else
                cls[i] = (thumbnail[i] >= 128 && e3 <= tA + 4) ? kClassFlat : kClassStrongEdge;

            // Both edge classes are odd and the flat class is even, so bit 0 alone means "edge".
            uint8_t& centre = cls[(y - 2) * TW + x - 2];
            if (!(centre & 1)) {
                centre = kClassFlat;
                continue;
            }
            int set = 0;
            for (int64_t dy = -4; dy <= 0 && set <= 2; ++dy) {
                const uint8_t* row = cls + (y + dy) * TW + x - 4;
                set += (row[0] & 1) + (row[1] & 1) + (row[2] & 1) + (row[3] & 1) + (row[4] & 1);
            }
            if (set <= 2)  // the centre itself is one of them
                centre = kClassFlat;
        }
}

}  // namespace

uint8_t IsolatedCell(int index)
{
    // Bit 6 is the centre's bit, so an index below 64 has an unset centre.
    if (index < 64)
        return 1;
    switch (index) {
    case 64: case 65: case 66: case 68: case 72: case 80: case 96:
        return 1;
    default:
        return 0;
    }
}

int EdgeLevel(uint32_t (&h)[256], uint64_t N, uint64_t sum, bool spaced)
{
    // Bins count as populated above 0.7% of N; the first two populated neighbours mark where the
    // curve starts.
    const uint32_t lim = static_cast<uint32_t>(double(N) * 0.007);
    int start = 0;
    for (int i = 1; i <= 127 && !start; ++i)
        if (h[i] > lim && h[i + 1] > lim)
            start = i;
    int passes = 1;
    if (start) {
        int turns = 0;
        for (int k = start; k <= 127; ++k) {
            if (h[k] < lim && h[k + 1] < lim)
                break;
            if ((h[k] < h[k - 1] && h[k] < h[k + 1]) || (h[k] > h[k - 1] && h[k] > h[k + 1]))
                ++turns;
        }
        // The more the curve zigzags, the more smoothing it gets: one pass for no turn, at most
        // nine.
        passes = turns > 8 ? 9 : turns == 0 ? 1 : turns;
    }
    for (int p = 0; p < passes; ++p)
        for (int k = 3; k <= 124; ++k)
            h[k] = static_cast<uint32_t>((uint64_t(h[k - 2]) + h[k - 1] + h[k] + h[k + 1] + h[k + 2]) / 5);
    int peak = 3;
    for (int k = 4; k <= 127; ++k)
        if (h[k] > h[peak])
            peak = k;
    uint32_t below;
    int64_t slack;
    if (spaced) {
        below = static_cast<uint32_t>(double(h[peak]) * 0.1);
        slack = static_cast<int64_t>(static_cast<int>(double(h[peak]) * 0.005));
    } else {
        below = static_cast<uint32_t>(double(N) * 0.006);
        slack = static_cast<int64_t>(static_cast<int>(double(N) * 0.0003));
    }
    int T = 254;
    // The cut is the first sparse bin after the peak where the fall has levelled off to within the
    // slack. For N = 100000 without spacing, that is a bin under 600 whose successor is less than
    // 30 lower. 254 stands if none qualifies.
    for (int j = peak + 1; j <= 253; ++j)
        if (h[j] < below && int64_t(h[j]) < int64_t(h[j + 1]) + slack) {
            T = j;
            break;
        }
    const int mean = static_cast<int>((sum / N + 1) & 0xFF);
    // A cut at or below the mean moves halfway up to it: 10 with a mean of 20 gives 15.
    if (T <= mean)
        T = (T + mean) / 2;
    return T;
}

EdgeLevels GradientClasses(const uint8_t* thumbnail, uint8_t* edge33, uint8_t* edge55, const Geometry& g,
                           const CellRect& rc, const LevelList& B, int d, uint32_t method)
{
    const int64_t TW = static_cast<int64_t>(g.TW);
    const int64_t yLast = std::min<int64_t>(rc.y1, int64_t(g.TH) - 1);
    const GradientPass gp = gradientMaps(thumbnail, edge33, edge55, TW, rc, yLast);

    uint32_t hist3[256] = {}, hist5[256] = {};
    uint64_t sum3 = 1, sum5 = 1;
    byteForm(edge33, g, rc, yLast, gp.max3, hist3, sum3);
    byteForm(edge55, g, rc, yLast, gp.max5, hist5, sum5);
    const bool empty = rc.x0 >= rc.x1 || rc.y0 > yLast;
    // Counts cells from the thumbnail's origin to the rectangle's far corner; the minimum of 1
    // keeps EdgeLevel's division defined.
    const uint64_t N = empty ? 1 : std::max<uint64_t>(1, uint64_t(rc.x1) * uint64_t(yLast + 1));

    EdgeLevels lv;
    lv.T3 = EdgeLevel(hist3, N, sum3, false);
    lv.T5 = EdgeLevel(hist5, N, sum5, true);
    lv.method = method;
    if (lv.T3 > 39 && B[9] <= 63 && B[1] > 127) {
        ORVEL_LOG("%d:[%s:%d]####################################### processmethod = 0x0x80000001 "
                  "#######################################\n");
        lv.method = 0x80000001u;
    }
    // A level of 45 with d = 0 gives a cut of 25. At a cut of 0 no gradient lies below it, so
    // classify yields no weak edges.
    lv.tA = static_cast<uint8_t>(lv.T3 + d > 19 ? lv.T3 + d - 20 : 0);
    lv.tB = static_cast<uint8_t>(lv.T5 + d > 19 ? lv.T5 + d - 20 : 0);
    classify(edge33, edge55, thumbnail, TW, rc, lv.tA, lv.tB);
    return lv;
}

}  // namespace orvel2
