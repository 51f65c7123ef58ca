/*
 * Finds the borders of foreground areas in the window bitmap and files them as outer or inner
 * contours. A row-by-row scan looks for unvisited border pixels, a neighbour walk follows each
 * border and marks it visited, and the result is checked for length, room and position before it
 * is recorded. Points are written behind the current end of the point list and become part of it
 * only on acceptance. The visited map carries over from trace to trace and keeps a walked pixel
 * from starting another one.
 */
#include "imagelib/orientation/contour_trace.h"

#include <algorithm>
#include <cstring>

#include "imagelib/orientation/region_binarize.h"

// Directions run clockwise from the upper left: 1 is up, 3 right, 5 down and 7 left. The opposite
// of d is therefore (d + 4) & 7.
const int32_t kAONeighbourOffsets[8] = {-601, -600, -599, 1, 601, 600, 599, -1};

namespace {

// Indexed by the direction back to the previous pixel, this gives the direction where the next
// clockwise search begins. After a step right (3) the way back is 7, and the search resumes at 1,
// straight up.
constexpr int kResume[8] = {1, 3, 3, 5, 5, 7, 7, 1};
constexpr int kMinPoints = 6, kMaxPoints = 999;

}  // namespace

AOTrace AOTraceContour(const uint8_t* bitmap, uint8_t* visited, int32_t p, int d0, AOList& points)
{
    int32_t* out = static_cast<int32_t*>(points.items) + 2 * int64_t(points.count);
    const int64_t room = int64_t(points.capacity) - points.count;
    AOTrace t{0, true};
    auto append = [&](int32_t at) {
        if (t.length < room) {
            out[2 * t.length] = at % kAOBitmapSide;
            out[2 * t.length + 1] = at / kAOBitmapSide;
        } else {
            // The walk goes on without storing, so the rest of the contour is still marked
            // visited.
            t.fits = false;
        }
        ++t.length;
        visited[at] = 1;
    };
    auto firstForeground = [&](int32_t at, int from) {
        for (int k = 0; k < 8; ++k) {
            const int d = (from + k) & 7;
            // Neighbours are read without a bounds check, so the walk relies on the outermost ring
            // of the bitmap being background.
            if (bitmap[at + kAONeighbourOffsets[d]]) return d;
        }
        return -1;
    };
    append(p);
    const int d1 = firstForeground(p, d0 + 1);
    // An isolated pixel has no neighbour to go to and ends as a trace of length 1.
    if (d1 < 0) return t;
    int32_t at = p;
    int search = kResume[d0];
    // A closed walk visits each of the bitmap's pixel edges at most once.
    for (int64_t guard = 0; guard < 8LL * kAOBitmapSide * kAOBitmapSide; ++guard) {
        const int d = firstForeground(at, search);
        // Being back at p is not enough, since a thin shape may pass through its start more than
        // once; the walk must also be about to leave in its first direction. The guard test is
        // needed because the first pass meets both conditions.
        if (at == p && d == d1 && guard > 0) break;
        at += kAONeighbourOffsets[d];
        append(at);
        search = kResume[(d + 4) & 7];
    }
    return t;
}

void AOContourBox(const int32_t* pts, int32_t n, AOContour& c)
{
    c.left = c.right = pts[0];
    c.top = c.bottom = pts[1];
    for (int32_t i = 1; i < n; ++i) {
        c.left = std::min(c.left, pts[2 * i]);
        c.right = std::max(c.right, pts[2 * i]);
        c.top = std::min(c.top, pts[2 * i + 1]);
        c.bottom = std::max(c.bottom, pts[2 * i + 1]);
    }
    c.centreX = (c.left + c.right) / 2;
    c.centreY = (c.top + c.bottom) / 2;
    c.width = c.right - c.left + 1;
    c.height = c.bottom - c.top + 1;
}

namespace {

struct Clip {
    bool on;
    AORect search, exclusion;
    bool Keeps(const AOContour& c) const
    {
        if (!on) return true;
        // Borders are inclusive: a contour may touch the search edge, but sharing one pixel line
        // with the exclusion area counts as overlap.
        const bool inside = c.left >= search.left && c.right <= search.right && c.top >= search.top &&
                            c.bottom <= search.bottom;
        const bool clear = c.left > exclusion.right || c.right < exclusion.left || c.top > exclusion.bottom ||
                           c.bottom < exclusion.top;
        return inside && clear;
    }
};

// Records a traced contour in `list` when it is long enough, short enough, fits and is kept.
void Record(const AOTrace& t, bool outerByRow, int32_t startRow, AOContourLists& l, const Clip& clip, bool forceInner)
{
    if (!t.fits || t.length < kMinPoints || t.length > kMaxPoints) return;
    int32_t* pts = static_cast<int32_t*>(l.points.items) + 2 * int64_t(l.points.count);
    AOContour c{pts, t.length, 0, 0, 0, 0, 0, 0, 0, 0};
    AOContourBox(pts, t.length, c);
    // A trace started below background that climbs above its starting row is filed as inner, not
    // outer.
    AOList& list = (!forceInner && outerByRow && c.top == startRow) ? l.outer : l.inner;
    if (list.count >= list.capacity || !clip.Keeps(c)) return;
    static_cast<AOContour*>(list.items)[list.count++] = c;
    // The count moves only here, so the next trace overwrites the points of a rejected one. The
    // contour keeps a pointer into this storage, which must stay in place.
    l.points.count += t.length;
}

uint64_t Load8(const uint8_t* at)
{
    uint64_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

bool NoZeroByte(uint64_t v)
{
    // Subtracting 1 sets the top bit of a zero byte, and ~v ignores bytes that had it set already.
    return ((v - 0x0101010101010101ULL) & ~v & 0x8080808080808080ULL) == 0;
}

// The eight pixels from p on start no trace: all background, or all foreground between
// foreground above and below.
bool QuietBlock(const uint8_t* bitmap, int32_t p)
{
    const uint64_t here = Load8(bitmap + p);
    if (here == 0) return true;
    return NoZeroByte(here) && NoZeroByte(Load8(bitmap + p - kAOBitmapSide)) &&
           NoZeroByte(Load8(bitmap + p + kAOBitmapSide));
}

int Extract(const uint8_t* bitmap, uint8_t* visited, AOContourLists& l, const Clip& clip)
{
    for (int32_t y = 1; y < kAOBitmapSide - 1; ++y)
        for (int32_t x = 1; x < kAOBitmapSide - 1; ++x) {
            const int32_t p = y * kAOBitmapSide + x;
            if (x + 8 <= kAOBitmapSide - 1 && QuietBlock(bitmap, p)) {
                // With the loop's own increment this moves on by 8.
                x += 7;
                continue;
            }
            if (!bitmap[p] || visited[p]) continue;
            if (!bitmap[p - kAOBitmapSide]) {
                Record(AOTraceContour(bitmap, visited, p, 0, l.points), true, y, l, clip, false);
            } else if (!bitmap[p + kAOBitmapSide] && l.inner.count < l.inner.capacity) {
                // Only pixels with foreground above get here; a pixel with background on both
                // sides is traced from above.
                Record(AOTraceContour(bitmap, visited, p, 4, l.points), false, y, l, clip, true);
            }
        }
    return 0;
}

}  // namespace

int AOExtractContours(const uint8_t* bitmap, uint8_t* visited, AOContourLists& lists)
{
    return Extract(bitmap, visited, lists, Clip{false, {}, {}});
}

int AOExtractContoursClipped(const uint8_t* bitmap, uint8_t* visited, int32_t left, int32_t top, int32_t s,
                             AORect search, AORect exclusion, AOContourLists& lists)
{
    auto toBitmap = [&](const AORect& r) {
        // With window left 100 and scale 2, image column 341 becomes bitmap column 120. The scale
        // must not be 0.
        return AORect{(r.left - left) / s, (r.top - top) / s, (r.right - left) / s, (r.bottom - top) / s};
    };
    return Extract(bitmap, visited, lists, Clip{true, toBitmap(search), toBitmap(exclusion)});
}
