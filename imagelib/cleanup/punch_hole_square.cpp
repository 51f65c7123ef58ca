// Square-hole score and search.
#include "imagelib/cleanup/punch_hole_shapes.h"

namespace {

// First three-line band from start in steps of dir (up to limit) whose hits exceed the
// threshold, when the band at the window's side itself does not; else keep.
int MoveSide(const PHRImage& im, const PHRBox& win, bool rows, int start, int dir, int limit,
             int keep)
{
    // Number of positions along the side being searched; the band is three lines deep, so it can
    // hold up to 3 * across hits.
    const int64_t across = rows ? win.right - win.left + 1 : win.bottom - win.top + 1;
    auto band = [&](int first) {
        // The band reaches inward from its first line, so the returned line is the outermost of
        // the three for either direction.
        const int lo = dir > 0 ? first : first - 2, hi = lo + 2;
        return rows ? phrRectHits(im, win.left, lo, win.right, hi) : phrRectHits(im, lo, win.top, hi, win.bottom);
    };
    // 1536/1024 asks for more than one and a half edge pixels per position: a side 100 long needs
    // 151 of its 300. A window side that already passes gives no usable start, so the contour's
    // own side stays.
    if (int64_t(band(start)) * 1024 > across * 1536) return keep;
    for (int r = start + dir; dir > 0 ? r <= limit : r >= limit; r += dir)
        if (int64_t(band(r)) * 1024 > across * 1536) return r;
    return keep;
}

// Both sides must be 18 to 80, one at least 30 and one at most 50: 30 x 80 passes, while 25 x 25
// and 60 x 60 fail.
bool SquareSize(int w, int h)
{
    return w >= 18 && w <= 80 && h >= 18 && h <= 80 && (w >= 30 || h >= 30) && (w <= 50 || h <= 50);
}

}  // namespace

int phrSquareScore(const PHRBox& b, const PHRImage& im, PHRWeights w)
{
    const int L = b.left, T = b.top, R = b.right, B = b.bottom;
    // The frame is three pixels thick, so the interior loses six in each direction. A 30 x 30 box
    // has 576 interior and 324 frame pixels.
    const int64_t inner = int64_t(R - L - 5) * (B - T - 5);
    const int64_t m = int64_t(B - T + 1) * (R - L + 1) - inner;
    if (inner <= 0 || m <= 0) return 0;
    // The side strips start at T + 3 and end at B - 3, so corner pixels are counted once, with the
    // top and bottom strips.
    const int o = phrRectHits(im, L, T, R, T + 2) + phrRectHits(im, L, B - 2, R, B) +
                  phrRectHits(im, L, T + 3, L + 2, B - 3) + phrRectHits(im, R - 2, T + 3, R, B - 3);
    // Less than half the frame covered scores 0 before the interior is looked at.
    if (int64_t(o) * 1024 < m * 512) return 0;
    const int v = phrRectHits(im, L + 3, T + 3, R - 3, B - 3);
    return int(w.outline * int64_t(o) / m - w.interior * int64_t(v) / inner);
}

int phrFindSquare(const PHRBox& c, const PHRImage& im, PHRWeights w, PHRBox* out)
{
    const PHRBox win = phrWindow(c, 15, im);
    // The middle limits keep the bands searched from opposite sides apart: the last top band ends
    // at midY - 1, the last bottom band starts at midY + 1.
    const int midY = (win.top + win.bottom) >> 1, midX = (win.left + win.right) >> 1;
    const int top = MoveSide(im, win, true, win.top, 1, midY - 3, c.top);
    const int bottom = MoveSide(im, win, true, win.bottom, -1, midY + 3, c.bottom);
    const int left = MoveSide(im, win, false, win.left, 1, midX - 3, c.left);
    const int right = MoveSide(im, win, false, win.right, -1, midX + 3, c.right);
    int best = 0;
    PHRBox bestBox{};
    // Tries each side one pixel either way, up to 81 boxes, because the band search places a side
    // only roughly.
    for (int l = left - 1 < 0 ? 0 : left - 1; l <= left + 1; ++l)
        for (int r = right - 1; r <= (right + 1 > im.W - 1 ? im.W - 1 : right + 1); ++r)
            for (int t = top - 1 < 0 ? 0 : top - 1; t <= top + 1; ++t)
                for (int b = bottom - 1; b <= (bottom + 1 > im.H - 1 ? im.H - 1 : bottom + 1); ++b) {
                    if (!SquareSize(r - l + 1, b - t + 1)) continue;
                    const int s = phrSquareScore({l, t, r, b}, im, {1024, 1024});
                    // Equal weights choose the position, and a tie keeps the earlier box. The
                    // caller's weights enter only in the final score.
                    if (s > best) best = s, bestBox = {l, t, r, b};
                }
    if (best <= 0) return 0;
    *out = bestBox;
    return phrSquareScore(bestBox, im, w);
}
