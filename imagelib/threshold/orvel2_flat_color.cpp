/*
 * Turns the flat map into threshold bytes per region and expands them into the region map.
 * FlatColor clips the rectangle, settles the cells along the backing by a light or a dark rule,
 * removes white runs and then scans row by row. From a cell that still needs a threshold it fills
 * the region, passes the statistics to RegionThreshold and repaints if the answer differs from the
 * fill value. The steps change maps.flat and maps.scratch in place, so order matters: the scan
 * starts from the equal copies that cleanWhiteRuns leaves in both.
 */
#include "imagelib/threshold/orvel2_flat_color.h"

#include "imagelib/services/result_codes.h"
#include "imagelib/threshold/engine_log.h"
#include "imagelib/threshold/engine_state.h"
#include "imagelib/threshold/orvel2_flat_map.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace orvel2 {
namespace {

// Unowned view of two w x h planes. f hands out a reference into flat, so helpers write through a
// const Plane; neither accessor checks bounds, which is left to the callers.
struct Plane {
    uint8_t* flat;
    const uint8_t* gray;
    int64_t w, h;
    uint8_t& f(int64_t x, int64_t y) const { return flat[y * w + x]; }
    int g(int64_t x, int64_t y) const { return gray[y * w + x]; }
};

// Light backing: paper border cells between the backing and the paper's threshold.
void confirmLightBorder(const Plane& p, const FlatRect& r, int bg, const LevelList& B)
{
    // With bg 200 and B[9] 150, grays 176 to 214 are accepted and the cell gets min(150, 128) =
    // 128.
    const int hi = bg + 15, lo = static_cast<uint8_t>((bg + B[9]) / 2);
    const uint8_t fill = static_cast<uint8_t>(std::min(B[9], 128));
    // The result doubles as the loop condition below: a run ends at the first cell that is out of
    // range or already non-zero in flat.
    auto take = [&](int64_t x, int64_t y) {
        if (p.g(x, y) < hi && p.g(x, y) > lo && p.f(x, y) == 0) {
            p.f(x, y) = fill;
            return true;
        }
        return false;
    };
    if (r.y0 < p.h)
        for (int64_t x = r.x0; x < r.x1 && take(x, r.y0); ++x) {
        }
    if (r.y1 >= 1 && r.y1 - 1 < p.h)
        for (int64_t x = r.x0; x < r.x1 && take(x, r.y1 - 1); ++x) {
        }
    const int64_t lastCol = r.x1 == p.w ? p.w - 1 : r.x1;
    for (int64_t col : {r.x0, lastCol})
        if (col >= 0 && col < p.w)
            for (int64_t y = r.y0; y < r.y1 && take(col, y); ++y) {
            }
}

// Dark backing: cells next to the backing that are darker than the paper beside them.
void confirmDarkBorder(const Plane& p, const FlatRect& r, int d, int dh)
{
    const uint8_t BG = kFlatBackground, WH = kFlatWhite;
    for (int64_t x = r.x0; x < r.x1; ++x) {
        int64_t y = r.y0;
        while (y < p.h && p.f(x, y) == BG)
            ++y;
        // Rule a wants the cell more than d darker than a white cell two further on: with d 10,
        // gray 60 against 75 passes. Rule b compares with the background cell just passed and
        // wants a clear rise four cells on. Either one proves that y + 2 is inside the plane, so
        // only the third row needs its own check.
        if (y < p.h) {
            const bool a = y + 2 < p.h && p.g(x, y) + d < p.g(x, y + 2) && p.f(x, y + 2) == WH;
            const bool b = y > 0 && y + 4 < p.h && p.g(x, y) < p.g(x, y - 1) + dh && p.f(x, y - 1) == BG &&
                           p.g(x, y) + dh < p.g(x, y + 4);
            if (a || b) {
                p.f(x, y) = BG;
                const bool row3 = y + 3 < p.h;
                if (p.f(x, y + 1) != WH && ((p.f(x, y + 2) == WH && p.g(x, y + 1) + d < p.g(x, y + 2)) ||
                                            (row3 && p.f(x, y + 3) == WH && p.g(x, y + 1) + d < p.g(x, y + 3))))
                    p.f(x, y + 1) = BG;
                if (p.f(x, y + 2) != WH && row3 && p.f(x, y + 3) == WH && p.g(x, y + 2) + d < p.g(x, y + 3))
                    p.f(x, y + 2) = BG;
            }
        }
        y = std::min(r.y1, p.h - 1);
        while (y >= 0 && p.f(x, y) == BG)
            --y;
        // This upward walk sees the marks made by the downward one; y > 2 keeps the y - 3 reads
        // inside the plane.
        if (y > 2 && y < p.h - 1) {
            const bool a = p.g(x, y) + d < p.g(x, y - 2) && p.f(x, y - 2) == WH;
            const bool b = y > 4 && p.g(x, y) < p.g(x, y + 1) + dh && p.f(x, y + 1) == BG &&
                           p.g(x, y) + dh < p.g(x, y - 4);
            if (a || b) {
                p.f(x, y) = BG;
                if (p.f(x, y - 1) != WH && ((p.f(x, y - 2) == WH && p.g(x, y - 1) + d < p.g(x, y - 2)) ||
                                            (p.f(x, y - 3) == WH && p.g(x, y - 1) + d < p.g(x, y - 3))))
                    p.f(x, y - 1) = BG;
                if (p.f(x, y - 2) != WH && p.f(x, y - 3) == WH && p.g(x, y - 2) + d < p.g(x, y - 3))
                    p.f(x, y - 2) = BG;
            }
        }
    }
    for (int64_t y = r.y0; y < r.y1 && y < p.h; ++y) {
        int64_t x = r.x0;
        while (x < p.w && p.f(x, y) == BG)
            ++x;
        if (x < p.w) {
            const bool a = x + 2 < p.w && p.g(x, y) + d < p.g(x + 2, y) && p.f(x + 2, y) == WH;
            // Unlike the column rule, this one gives no dh allowance against the adjacent
            // background cell.
            const bool b = x > 1 && x + 4 < p.w && p.g(x, y) < p.g(x - 1, y) && p.f(x - 1, y) == BG &&
                           p.g(x, y) + dh < p.g(x + 4, y);
            if (a || b) {
                p.f(x, y) = BG;
                if (x > 0 && p.f(x + 1, y) == 0 && p.g(x + 1, y) < p.g(x - 1, y))
                    p.f(x + 1, y) = BG;
            }
        }
        x = r.x1 == p.w ? p.w - 1 : std::min(r.x1, p.w - 1);
        while (x >= 0 && p.f(x, y) == BG)
            --x;
        if (x >= 0) {
            const bool a = x > 2 && p.g(x, y) + d < p.g(x - 2, y) && p.f(x - 2, y) == WH;
            const bool b = x + 1 < p.w && x > 4 && p.g(x, y) < p.g(x + 1, y) && p.f(x + 1, y) == BG &&
                           p.g(x, y) + dh < p.g(x - 4, y);
            if (a || b) {
                p.f(x, y) = BG;
                if (x + 1 < p.w && p.f(x - 1, y) == 0 && p.g(x - 1, y) < p.g(x + 1, y))
                    p.f(x - 1, y) = BG;
            }
        }
    }
}

// White runs become flat, lone cells take their left neighbour, and non-white cells
// spread into white cells above and below by the diagonal rule.
void cleanWhiteRuns(uint8_t* F, uint8_t* S, int64_t w, int64_t h)
{
    const uint8_t WH = kFlatWhite;
    // F stays unchanged during the scan, so the diagonal tests see the old state while S collects
    // the results.
    std::memcpy(S, F, uint64_t(w * h));
    for (int64_t y = 1; y + 1 < h; ++y)
        for (int64_t x = 1; x + 1 < w; ++x) {
            uint8_t* s = S + y * w + x;
            const uint8_t* f = F + y * w + x;
            // A run of three white cells between and below non-white ones resolves left to right:
            // the first two see white on their right and become flat, the third copies flat from
            // its left.
            if (*s == WH) {
                *s = (s[-1] == WH || s[1] == WH || s[-w - 1] == WH || s[-w] == WH || s[-w + 1] == WH) ? kFlatFlat
                                                                                                         : s[-1];
                continue;
            }
            // c becomes 0 only when left, right, above and below are all white, and a spread
            // raises it again, so just a cell without any non-white contact is turned flat.
            int c = 1;
            if (f[-1] == WH && f[1] == WH && s[w] == WH)
                c = s[-w] != WH;
            if (f[w + 1] != WH && s[w] == WH) {
                s[w] = *f;
                ++c;
            }
            if (f[w - 1] != WH && s[w] == WH) {
                s[w] = *f;
                ++c;
            }
            if (f[-w + 1] != WH && s[-w] == WH) {
                s[-w] = *f;
                ++c;
            }
            if (f[-w - 1] != WH && s[-w] == WH)
                s[-w] = *f;
            else if (c == 0)
                *s = kFlatFlat;
        }
    std::memcpy(F, S, uint64_t(w * h));
}

}  // namespace

// Both counts in st must be non-zero because they are divisors; FlatColor checks that. Their sizes
// select one of four estimates for v, and a shared tail clamps v and ignores small changes.
uint8_t RegionThreshold(const RegionStats& st, uint8_t e, int absLevel, uint64_t pageCells)
{
    const orvel::EngineState& es = orvel::engineState();
    const int d = es.engineDyThreshold, dh = es.engineBkMargin;
    const int tm = static_cast<int>(st.textSum / st.textCount), nm = static_cast<int>(st.sum / st.count);
    const int mn = st.smallest;
    const uint64_t tc = st.textCount, nc = st.count;
    auto H = [&](int i) { return (i >= 0 && i < 256) ? st.hist[i] : 0u; };
    int v;
    if (tc < 151 && nc < 151) {
        // With tm 100, nm 95, d 10, absLevel 90 and mn 40 the means are too close, so v = (90 +
        // 40) / 2 = 65.
        v = tm;
        if (tm <= nm + d || tc < 10)
            v = (std::min(absLevel, tm) + mn) / 2;
    } else if (tc < 151) {
        const uint64_t L = nc / 8;
        uint64_t dark = 0;
        for (int i = 0; i <= tm - 4; ++i)
            dark += H(i);
        if (tc < 9 || (tc < L && L < 50))
            v = (nm > tm + d || nm < tm) ? nm : tm + d;
        else if (tm >= 3 && dark <= L)
            v = std::abs(nm - tm) > dh ? (tm + nm) / 2 : std::max(nm, tm) + dh;
        else
            v = tm;
    } else if (tc <= 500) {
        v = (tm < mn && mn < nm) ? (tm + mn) / 2 : tm;
    } else {
        // v becomes the level where the running histogram sum first exceeds an eighth of tc, such
        // as 100 of 800, or tm - 3 if none below that does.
        const uint64_t L = tc / 8;
        const int top = tm - 3;
        if (top < 1 || H(0) > L) {
            v = 0;
        } else {
            v = top;
            uint64_t run = H(0);
            for (int i = 1; i < top; ++i) {
                run += H(i);
                if (run > L) {
                    v = i;
                    break;
                }
            }
        }
        if (v < mn) {
            v = mn == 0x7F ? (v + tm) / 2 : (v + mn) / 2;
        } else if (H(v + 1) > H(v)) {
            if (v + 1 >= top) {
                v += 2;
            } else {
                // The histogram is rising here, so v climbs over the peak and slides to the next
                // low, bounded by top. With H(40) to H(45) = 5, 9, 12, 8, 3, 6 and top 60, v
                // starts at 40, jumps to 42, passes the peak at 43 and stops at 44.
                v += 2;
                if (H(v) >= H(v - 1))
                    for (int guard = 0; guard < 256; ++guard) {
                        if (v >= top) {
                            ++v;
                            break;
                        }
                        ++v;
                        if (H(v - 1) > H(v))
                            break;
                    }
                while (v < top && H(v) >= H(v + 1))
                    ++v;
            }
        }
    }
    v = std::min(v, 255);
    if (v < 15)
        v = 15;
    // If this step gives 256, the value exceeds 198 and is replaced by 0x7F, so the cast below
    // cannot wrap.
    if (v == e)
        ++v;
    // The second test asks for 60 percent of the flat cells: a 400 x 600 page has 60000 of them
    // and needs nc of 36000.
    const bool background = v >= 128 && (v > 198 || nc * 5 >= 3 * (pageCells / 4));
    const int next = background ? 0x7F : v;
    const int compare = background ? 132 : v + 5;
    // For e 100, v 95 is within the tolerance of 5 and keeps e, whereas v 94 gives 99 < 100 and is
    // returned.
    return (compare < e || e + 5 < next) ? static_cast<uint8_t>(next) : e;
}

int FlatColor(const FlatMaps& maps, uint8_t* region, uint8_t background, const FlatRect& rectIn, int64_t TH,
              const LevelList& B)
{
    ORVEL_LOG("%d:[%s:%d] %s in - backgroundcolor:%d\n", "FlatColor", background);
    const orvel::EngineState& es = orvel::engineState();
    const int64_t w = maps.flatW, h = maps.flatH;
    const FlatRect rect{std::max<int64_t>(rectIn.x0, 0), std::max<int64_t>(rectIn.y0, 0),
                        std::min(rectIn.x1, w), std::min(rectIn.y1, h - 1)};
    const int absLevel = std::min(B[0], 128);
    const Plane plane{maps.flat, maps.gray, w, h};
    if (background >= 128)
        confirmLightBorder(plane, rect, background, B);
    else
        confirmDarkBorder(plane, rect, es.engineDyThreshold, es.engineBkMargin);
    ORVEL_LOG("%d:[%s:%d] %s - confirmed area\n", "FlatColor");
    cleanWhiteRuns(maps.flat, maps.scratch, w, h);

    auto put = [&](int64_t x, int64_t y) {
        const uint8_t v = maps.flat[y * w + x];
        // With m 4, flat cell (3, 1) lands in columns 10 and 11 of rows 6 and 7, so region needs
        // at least m + 2 * h rows.
        uint8_t* c = region + (maps.m + 2 * y) * maps.TW + maps.m + 2 * x;
        c[0] = c[1] = c[maps.TW] = c[maps.TW + 1] = v;
    };
    const uint64_t pageCells = uint64_t(maps.TW) * uint64_t(TH);
    CellStack stack;
    for (int64_t y = 0; y < h; ++y) {
        const bool inRows = y >= rect.y0 && y <= rect.y1;
        for (int64_t x = 0; x < w; ++x) {
            const int64_t i = y * w + x;
            const uint8_t v = maps.flat[i];
            if (!inRows || x < rect.x0 || x > rect.x1 || maps.scratch[i] == kFlatWhite || v == kFlatBackground) {
                put(x, y);
                continue;
            }
            // The fill value is at least 15, the same floor RegionThreshold puts on v.
            const uint8_t e = v < 16 ? 15 : v == kFlatFlat ? 0x7F : v;
            RegionStats st;
            // A failure here or in the repaint returns at once: region is written only up to the
            // previous cell, and flat keeps the earlier changes.
            if (!RegionFill(maps, rect, x, y, e, st, stack))
                return static_cast<int>(SS_LOWMEMORY);
            if (st.count && st.textCount) {
                const uint8_t next = RegionThreshold(st, e, absLevel, pageCells);
                if (next != e && !RegionRepaint(maps, rect, x, y, next, e, stack))
                    return static_cast<int>(SS_LOWMEMORY);
            }
            put(x, y);
        }
    }
    ORVEL_LOG("%d:[%s:%d] %s out\n", "FlatColor");
    return 0;
}

}  // namespace orvel2
