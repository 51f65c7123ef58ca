// Hole repair: hole maps per region and the row/column blend that fills them.
#include "imagelib/cleanup/punch_hole_repair.h"

#include <algorithm>
#include <cstring>

#include "imagelib/cleanup/punch_hole_blend.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"
#include "imagelib/utilkit/kit_pixels.h"

namespace {

// Fills each listed hole in place from the pixels around it. For every box, phrHoleRepair cuts a
// region, marks its hole pixels in a shared scratch, and phrFillRegion measures the distance to
// the nearest outside pixel in four directions and blends those pixels by distance. The scratch is
// reused from hole to hole, so marking, measuring and filling must finish for one region before
// the next begins. Holes are handled one after another, and a later one may therefore draw on
// pixels an earlier one has painted.
struct Scratch {
    int S;          // the row stride of every plane
    uint8_t* hole;  // 1 outside the hole, 0 hole pixel
    uint32_t* dist[4];  // up, down, left, right
};

// Page coordinates with both ends included; scratch planes are addressed relative to x0 and y0.
struct Region {
    int x0, y0, x1, y1;
};

// Disc of diameter d around a centre given in doubled coordinates, so nothing rounds.
bool InDisc(int64_t x, int64_t y, int64_t cx2, int64_t cy2, int64_t d)
{
    // For a box spanning 10 to 13 on both axes the doubled centre is 23 and d is 4. Pixel (10, 10)
    // gives 9 + 9 = 18 > 16 and is outside; (10, 11) gives 9 + 1 = 10 and is inside.
    const int64_t dx = 2 * x - cx2, dy = 2 * y - cy2;
    return dx * dx + dy * dy <= d * d;
}

bool InBoxDisc(int64_t x, int64_t y, const PHRHole& b)
{
    // The diameter comes from the box's width alone; its height only places the centre.
    return InDisc(x, y, int64_t(b.left) + b.right, int64_t(b.top) + b.bottom, int64_t(b.right) - b.left + 1);
}

// The box grown by 2, clipped to the image and to the scratch.
Region RegionOf(int left, int top, int right, int bottom, int width, int height, int S)
{
    // The two extra pixels on each side supply the outside pixels that the distance walks start
    // from. At a page edge they may be missing, and that direction then has no source.
    Region r{left - 2 < 0 ? 0 : left - 2, top - 2 < 0 ? 0 : top - 2, right + 2, bottom + 2};
    if (r.x1 > width - 1) r.x1 = width - 1;
    if (r.y1 > height - 1) r.y1 = height - 1;
    if (r.x1 > r.x0 + S - 1) r.x1 = r.x0 + S - 1;
    if (r.y1 > r.y0 + S - 1) r.y1 = r.y0 + S - 1;
    return r;
}

// Distances to the nearest outside pixel behind the walk, 0 when there is none.
void Distances(const Scratch& s, const Region& r)
{
    const int w = r.x1 - r.x0 + 1, h = r.y1 - r.y0 + 1;
    // The scratch still holds the previous hole's distances, or undefined bytes the first time,
    // and the walks write only some hole pixels.
    for (int k = 0; k < 4; ++k)
        for (int y = 0; y < h; ++y) std::memset(s.dist[k] + int64_t(y) * s.S, 0, size_t(w) * 4);
    auto walk = [&](uint32_t* d, int64_t start, int64_t step, int n) {
        uint32_t counter = 0;
        for (int k = 0; k < n; ++k) {
            const int64_t i = start + k * step;
            // An outside pixel restarts the count. For flags 1, 0, 0, 1 the forward walk writes 1
            // and 2 to the hole pixels and the backward walk 2 and 1; hole pixels met before any
            // outside pixel keep 0.
            if (s.hole[i]) counter = 1;
            else if (counter) d[i] = counter++;
        }
    };
    for (int y = 0; y < h; ++y) {
        walk(s.dist[2], int64_t(y) * s.S, 1, w);
        walk(s.dist[3], int64_t(y) * s.S + w - 1, -1, w);
    }
    for (int x = 0; x < w; ++x) {
        walk(s.dist[0], x, s.S, h);
        walk(s.dist[1], int64_t(h - 1) * s.S + x, -int64_t(s.S), h);
    }
}

// The weighted mean of the n used neighbours into out (1 gray or 3 colour bytes).
void Blend(uint8_t* out, int channels, int n, const uint32_t* d, const uint8_t* const* v)
{
    if (n == 1) {
        for (int c = 0; c < channels; ++c) out[c] = v[0][c];
    } else if (channels == 1) {
        const uint8_t g[4] = {v[0][0], v[1][0], n > 2 ? v[2][0] : uint8_t(0), n > 3 ? v[3][0] : uint8_t(0)};
        // Each neighbour is weighted by the other's distance, so the nearer one counts more: grays
        // 100 and 200 at distances 1 and 3 give (3 × 100 + 1 × 200) / 4 = 125. The 64-bit terms
        // keep the products from overflowing.
        if (n == 2) out[0] = uint8_t((uint64_t(d[1]) * g[0] + uint64_t(d[0]) * g[1]) / (uint64_t(d[0]) + d[1]));
        else if (n == 3) out[0] = phrBlend3(d[0], d[1], d[2], g[0], g[1], g[2]);
        else out[0] = phrBlend4(d, g);
    } else if (n == 2) {
        phrBlend2RGB(d[0], d[1], v[0], v[1], out);
    } else if (n == 3) {
        phrBlend3RGB(d[0], d[1], d[2], v[0], v[1], v[2], out);
    } else {
        phrBlend4RGB(d, v, out);
    }
}

void phrFillRegion(uint8_t* image, int width, int colourMode, const Scratch& s, const Region& r)
{
    ikChannelLayout lay;
    if (!ikColourLayout(colourMode, &lay)) return;
    Distances(s, r);
    // Same order as the dist planes: up, down, left, right.
    static const int kDx[4] = {0, 0, -1, 1}, kDy[4] = {-1, 1, 0, 0};
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x) {
            const int64_t m = int64_t(y - r.y0) * s.S + (x - r.x0);
            if (s.hole[m]) continue;
            uint64_t d[4];
            const uint8_t* v[4];
            int avail[4], n = 0;
            for (int k = 0; k < 4; ++k) {
                d[k] = s.dist[k][m];
                if (!d[k]) continue;
                // The source is an outside pixel, which this pass does not write, so painting in
                // place does not feed blended pixels back into the same hole.
                v[k] = image + ((int64_t(y) + kDy[k] * int64_t(d[k])) * width + x + kDx[k] * int64_t(d[k])) * lay.bpp + lay.first;
                avail[n++] = k;
            }
            if (!n) continue;  // no outside pixel in any direction: left as it is
            bool used[4] = {false, false, false, false};
            bool anyPair = false;
            // A neighbour is used if it agrees with at least one other within 19 in every channel.
            // Grays 200, 210, 225 and 90 keep the first three, since 210 links 200 and 225, and
            // the 90 is dropped as a stray.
            for (int a = 0; a < n; ++a)
                for (int b = a + 1; b < n; ++b) {
                    bool agree = true;
                    for (int c = 0; c < lay.channels; ++c) {
                        const int diff = v[avail[a]][c] - v[avail[b]][c];
                        agree = agree && diff <= 19 && diff >= -19;
                    }
                    if (agree) used[avail[a]] = used[avail[b]] = anyPair = true;
                }
            // A single neighbour, or neighbours that all disagree, are used as they are, so the
            // blend has at least one source.
            if (!anyPair)
                for (int a = 0; a < n; ++a) used[avail[a]] = true;
            uint32_t ud[4];
            const uint8_t* uv[4];
            int usedCount = 0;
            for (int k = 0; k < 4; ++k)
                if (used[k]) ud[usedCount] = uint32_t(d[k]), uv[usedCount] = v[k], ++usedCount;
            Blend(image + (int64_t(y) * width + x) * lay.bpp + lay.first, lay.channels, usedCount, ud, uv);
        }
}

}  // namespace

int phrHoleRepair(uint8_t* image, int width, int height, int resolution, int colourMode,
                  const PHRHoleLists& lists)
{
    // The side of the largest region, 30 mm: 354 pixels at 300 dpi.
    const int S = int(resolution * 30 / 25.4);
    if (S < 1 || width < 1 || height < 1) return 0;
    // A region is cut to the page as well as to S: the scratch holds what the page can.
    const int64_t stride = std::min(S, width), cells = stride * std::min(S, height);
    // Each cell takes 17 bytes: four 32-bit distances and one hole flag. The distance planes come
    // first so that they stay aligned; with 1000 cells the flags start at byte 16000.
    uint8_t* block = static_cast<uint8_t*>(AllocateMemory(nullptr, uint64_t(cells) * 17, 0));
    if (!block) {
        MDBG(kLogExport, "", "", "[%s:%d] Error! Allocate memory fail.\n", "PHRHoleRepair", __LINE__);
        return -4001;
    }
    Scratch s{int(stride), block + cells * 16, {}};
    for (int k = 0; k < 4; ++k) s.dist[k] = reinterpret_cast<uint32_t*>(block) + k * cells;
    // Marks the region's hole pixels by the given test and fills them.
    auto repair = [&](const Region& r, auto&& isHole) {
        // The whole region is marked before it is filled, because the walks read flags on either
        // side of a pixel.
        for (int y = r.y0; y <= r.y1; ++y)
            for (int x = r.x0; x <= r.x1; ++x) s.hole[int64_t(y - r.y0) * s.S + (x - r.x0)] = isHole(x, y) ? 0 : 1;
        phrFillRegion(image, width, colourMode, s, r);
    };
    for (int i = 0; i < lists.circleCount; ++i) {
        const PHRHole& b = lists.circles[i];
        repair(RegionOf(b.left, b.top, b.right, b.bottom, width, height, S), [&](int x, int y) { return InBoxDisc(x, y, b); });
    }
    for (int i = 0; i < lists.squareCount; ++i) {
        const PHRHole& b = lists.squares[i];
        repair(RegionOf(b.left, b.top, b.right, b.bottom, width, height, S),
               [&](int x, int y) { return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom; });
    }
    for (int i = 0; i < lists.doubleCount; ++i) {
        const PHRDoubleHole& p = lists.doubles[i];
        // Both discs take box 1's width, each centred in its own box.
        const int64_t d = int64_t(p.right1) - p.left1 + 1;
        // The left and top edges come from the box that starts first on that axis, the right and
        // bottom edges from the one that starts later.
        const Region r = RegionOf(p.left1 < p.left2 ? p.left1 : p.left2, p.top1 < p.top2 ? p.top1 : p.top2,
                                  p.left1 < p.left2 ? p.right2 : p.right1, p.top1 < p.top2 ? p.bottom2 : p.bottom1,
                                  width, height, S);
        repair(r, [&](int x, int y) {
            return InDisc(x, y, int64_t(p.left1) + p.right1, int64_t(p.top1) + p.bottom1, d) ||
                   InDisc(x, y, int64_t(p.left2) + p.right2, int64_t(p.top2) + p.bottom2, d);
        });
    }
    for (int i = 0; i < lists.ellipseCount; ++i) {
        const PHRHole& b = lists.ellipses[i];
        // An ellipse is painted as a straight band with a round cap at each end, the short side
        // being the cap diameter. For x 10 to 19 and y 10 to 39, d is 10, the cap centres lie at y
        // 14.5 and 34.5, and the band covers rows 15 to 34.
        const int bw = b.right - b.left + 1, bh = b.bottom - b.top + 1;
        const bool upright = bw < bh;
        const int64_t d = upright ? bw : bh;
        // Doubled coordinates of the two end centres.
        const int64_t c1x = upright ? b.left + b.right : 2 * b.left + (b.bottom - b.top);
        const int64_t c1y = upright ? 2 * b.top + (b.right - b.left) : b.top + b.bottom;
        const int64_t c2x = upright ? b.left + b.right : 2 * b.right - (b.bottom - b.top);
        const int64_t c2y = upright ? 2 * b.bottom - (b.right - b.left) : b.top + b.bottom;
        const int capInset = upright ? (bw + 1) >> 1 : (bh + 1) >> 1;
        repair(RegionOf(b.left, b.top, b.right, b.bottom, width, height, S), [&](int x, int y) {
            const bool band = upright ? (x >= b.left && x <= b.right && y >= b.top + capInset && y <= b.bottom - capInset)
                                      : (x >= b.left + capInset && x <= b.right - capInset && y >= b.top && y <= b.bottom);
            return band || InDisc(x, y, c1x, c1y, d) || InDisc(x, y, c2x, c2y, d);
        });
    }
    FreeMemory(block);
    return 0;
}
