/*
 * Estimates which way text lines run, using glyph boxes alone. Nearby glyphs of like size are
 * paired, and each pair votes for the slope between its centres. The peak of the smoothed votes
 * and the direction at right angles to it are then rated by how cleanly the projected centres fall
 * into rows. Both ratings reuse the caller's projection and profile buffers, so the second
 * overwrites the first.
 */
#include "imagelib/orientation/line_direction.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

bool Similar(const AOGlyph& g) { return g.width <= 3 * g.height && g.height <= 3 * g.width; }
bool Contains(const AOGlyph& box, int32_t x, int32_t y)
{
    return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
}

// Score of the glyph centres projected across direction t: clear gaps between lines.
int64_t LineScore(const AOGlyph* g, int32_t n, int t, int32_t* proj, int32_t* profile, int32_t length)
{
    const double r = t * 0.017453292519943295;
    // Fixed point with 10 fractional bits, undone by the shift below. With y growing downwards, a
    // step along t is (cos t, -sin t) and leaves the projection unchanged, so the glyphs of one
    // line share a value.
    const int32_t c = int32_t(std::cos(r) * 1024), s = int32_t(std::sin(r) * 1024);
    int32_t lo = 0, hi = 0;
    for (int32_t i = 0; i < n; ++i) {
        proj[i] = int32_t((int64_t(c) * g[i].centreY + int64_t(s) * g[i].centreX) >> 10);
        lo = i ? std::min(lo, proj[i]) : proj[i];
        hi = i ? std::max(hi, proj[i]) : proj[i];
    }
    std::memset(profile, 0, sizeof(int32_t) * size_t(length));
    const int32_t span = std::min(hi - lo + 10, length - 1);
    for (int32_t i = 0; i < n; ++i)
        for (int32_t k = 0; k <= 10; ++k) {
            const int32_t b = proj[i] - lo + k;
            if (b < length) ++profile[b];
        }
    int64_t empty = 0, highest = 0, transitions = 0;
    bool afterFilled = true;
    for (int32_t b = 0; b < span; ++b) {
        if (profile[b] == 0) {
            ++empty;
            if (afterFilled) ++transitions;
        } else if (profile[b] > 2 && !afterFilled) {
            ++transitions;
        }
        afterFilled = profile[b] != 0;
        highest = std::max<int64_t>(highest, profile[b]);
    }
    // Two rows of 10 glyphs projected 40 apart have span 50, 29 empty bins and 2 transitions: 10 +
    // 29 + 4 - 50 + 1000 = 993.
    return highest + empty + 2 * transitions - span + 1000;
}

}  // namespace

int AOLineDirection(const AOGlyph* g, int32_t n, int32_t* proj, int32_t* profile, int32_t length, int32_t* direction)
{
    if (n < 3) return 1;
    // Only the voting glyph A is thinned out, to every second one for n = 45; its partners still
    // come from all glyphs.
    const int32_t step = n > 20 ? n / 20 : 1;
    int32_t bins[360] = {};
    for (int32_t a = 0; a < n; a += step) {
        const AOGlyph& A = g[a];
        if (!Similar(A)) continue;
        const int64_t area = int64_t(A.width) * A.height;
        const int64_t limit = int64_t(2 * (A.width + A.height)) * (2 * (A.width + A.height));
        for (int32_t b = 0; b < n; ++b) {
            const AOGlyph& B = g[b];
            const int64_t bArea = int64_t(B.width) * B.height;
            if (b == a || bArea < (area >> 1) || bArea > 2 * area || !Similar(B)) continue;
            if (Contains(B, A.centreX, A.centreY) || Contains(A, B.centreX, B.centreY)) continue;
            const int64_t dx = A.centreX - B.centreX, dy = A.centreY - B.centreY;
            if (dx * dx + dy * dy > limit) continue;
            int bin;
            if (dx == 0) {
                bin = dy > 0 ? 270 : 90;
            } else {
                // The sign flips because y grows downwards: dx 20, dy 5 gives t = 14 and bin 346,
                // while dy -5 gives bin 14.
                const int t = int(std::atan(double(dy) / double(dx)) * 57.29577951308232);
                bin = -t < 0 ? 360 - t : -t;
            }
            ++bins[bin % 360];
        }
    }
    int32_t smooth[360];
    for (int i = 0; i < 360; ++i) smooth[i] = bins[(i + 359) % 360] + 2 * bins[i] + bins[(i + 1) % 360];
    int best = smooth[359] > smooth[0] ? 359 : 0;
    for (int i = 1; i <= 90; ++i)
        if (smooth[i] > smooth[best]) best = i;
    for (int i = 270; i <= 358; ++i)
        if (smooth[i] > smooth[best]) best = i;
    // The right angle, kept within 0..90 or 270..359: 10 gives 280, 300 gives 30.
    const int across = best > 90 ? best - 270 : best == 90 ? 0 : best + 270;
    int chosen = -1;
    int64_t chosenScore = 0;
    for (int t : {best, across}) {
        const int64_t score = LineScore(g, n, t, proj, profile, length);
        if (score > chosenScore) chosenScore = score, chosen = t;
    }
    if (chosen >= 0) *direction = chosen;
    return 0;
}
