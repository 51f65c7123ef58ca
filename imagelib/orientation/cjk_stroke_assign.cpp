/*
 * Fills stroke records and classes each stroke as horizontal, vertical, falling or rising by its
 * slant. AssignStrokeOri reads the points and num already in the record, so CopyStrokeEx stores
 * the points first and then goes through AssignStroke, which sets box and count before asking for
 * the orientation. CopyStroke instead takes over the source's slant and orientation without
 * working them out again.
 */
#include "imagelib/orientation/cjk_stroke_assign.h"

#include <algorithm>
#include <cstring>

#include "imagelib/services/logger.h"

namespace {

bool Small(int d) { return d >= -1 && d <= 1; }

bool ValidPoint(int k) { return k >= 0 && k < kAOStrokePoints; }

uint8_t OriFromSlant(const AOStroke& s, double slant)
{
    const int n = s.num;
    // The spans run from point 0 to the last but one, which need not be the pair that gave the
    // slant. They catch strokes that lean by a single pixel step.
    const int drow = int(s.list_x[0]) - int(s.list_x[n - 2]);
    const int dcol = int(s.list_y[0]) - int(s.list_y[n - 2]);
    if (slant > -0.176 && slant < 0.176) return kAOHorizontal;
    if (slant >= 0.176 && slant < 5.67) {
        // A slant of 0.33 would be falling, but if the rows span at most one pixel the stroke
        // counts as horizontal. Steeper strokes get the same test on their columns.
        if (slant < 1 && Small(drow)) return kAOHorizontal;
        if (slant > 1 && Small(dcol)) return kAOVertical;
        if (slant == 1) {
            if (Small(drow)) return kAOHorizontal;
            if (Small(dcol)) return kAOVertical;
        }
        return kAOFalling;
    }
    // Mirrors the positive range, except that a slant of exactly -1 is tested on its rows alone.
    if (slant > -5.67 && slant <= -0.176) {
        if (slant >= -1 && Small(drow)) return kAOHorizontal;
        if (slant < -1 && Small(dcol)) return kAOVertical;
        return kAORising;
    }
    // What remains is steep in either direction, including the 1000 that marks a shared column.
    return kAOVertical;
}

}  // namespace

void AssignStrokeOri(AOStroke* stroke, int start)
{
    MDBG(1, "", "", "[%s:%d] %s in \n", AO_STROKE_HERE);
    const int n = stroke->num;
    const bool longStroke = n >= 5;
    // From 5 points on, the outermost points are passed over, so a hook or stray pixel there does
    // not tilt the result: 8 points from start 0 use points 1 and 6.
    const int p1 = longStroke ? start + 1 : start;
    const int p2 = longStroke ? n - 2 : n - 1;
    // A stroke too short or too long for its record has no orientation to give.
    if (n < 1 || n > kAOStrokePoints || !ValidPoint(p1) || !ValidPoint(p2)) {
        MDBG(1, "", "", "[%s:%d] %s out\n", AO_STROKE_HERE);
        // Slant and orientation keep whatever values the record had before.
        return;
    }
    const int x1 = stroke->list_x[p1], y1 = stroke->list_y[p1];
    const int x2 = stroke->list_x[p2], y2 = stroke->list_y[p2];
    if (longStroke)
        MDBG(2, "", "", "[%s:%d] x1=%d, y1=%d, x2=%d, y2=%d\n", "AOstroke", __LINE__, x1, y1, x2, y2);
    // Stands for an infinite slope and avoids dividing by zero. A long stroke carries it into
    // OriFromSlant, where it falls in the vertical range; a short one is set to vertical directly.
    double slant = 1000.0;
    if (y1 == y2) {
        if (!longStroke) {
            stroke->slant = 1000.0;
            stroke->ori = kAOVertical;
            MDBG(1, "", "", "[%s:%d] %s out\n", AO_STROKE_HERE);
            return;
        }
    } else {
        slant = double(x1 - x2) / double(y1 - y2);
    }
    if (longStroke) MDBG(2, "", "", "[%s:%d] slant=%f\n", "AOstroke", __LINE__, slant);
    stroke->slant = slant;
    stroke->ori = OriFromSlant(*stroke, slant);
    MDBG(1, "", "", "[%s:%d] %s out\n", AO_STROKE_HERE);
}

void AssignStroke(AOStroke* stroke, uint8_t maxX, uint8_t maxY, uint8_t minX, uint8_t minY, int count,
                  int start)
{
    MDBG(1, "", "", "[%s:%d] %s in \n", AO_STROKE_HERE);
    stroke->max_x = maxX;
    stroke->max_y = maxY;
    stroke->min_x = minX;
    stroke->min_y = minY;
    // The count must be stored before the call below, which picks its two points by it.
    stroke->num = count;
    AssignStrokeOri(stroke, start);
    MDBG(1, "", "", "[%s:%d] %s out\n", AO_STROKE_HERE);
}

void CopyStrokeEx(AOStroke* dst, const AOStroke* src, int first, int last)
{
    MDBG(1, "", "", "[%s:%d] %s in \n", AO_STROKE_HERE);
    // A bad range leaves dst untouched.
    if (first >= 0 && last >= first && last < kAOStrokePoints) {
        // The maxima start from 0, but the minima start from the values already in dst and can
        // only go down from there.
        uint8_t maxX = 0, maxY = 0, minX = dst->min_x, minY = dst->min_y;
        for (int i = first; i <= last; ++i) {
            const uint8_t x = src->list_x[i], y = src->list_y[i];
            dst->list_x[i - first] = x;
            dst->list_y[i - first] = y;
            maxX = std::max(maxX, x);
            minX = std::min(minX, x);
            maxY = std::max(maxY, y);
            minY = std::min(minY, y);
        }
        // The points were moved to the front of dst, so the orientation starts at 0: points 3 to 7
        // become 0 to 4 with a count of 5.
        AssignStroke(dst, maxX, maxY, minX, minY, last - first + 1, 0);
    }
    MDBG(1, "", "", "[%s:%d] %s out\n", AO_STROKE_HERE);
}

void CopyStroke(AOStroke* dst, const AOStroke* src)
{
    MDBG(1, "", "", "[%s:%d] %s in \n", AO_STROKE_HERE);
    // The clamp limits the bytes copied to what a record's lists hold; num itself is copied as it
    // stands.
    const int n = std::clamp(src->num, 0, kAOStrokePoints);
    std::memcpy(dst->list_x, src->list_x, size_t(n));
    std::memcpy(dst->list_y, src->list_y, size_t(n));
    dst->num = src->num;
    dst->max_x = src->max_x;
    dst->max_y = src->max_y;
    dst->min_x = src->min_x;
    dst->min_y = src->min_y;
    dst->ori = src->ori;
    dst->slant = src->slant;
    MDBG(1, "", "", "[%s:%d] %s out\n", AO_STROKE_HERE);
}
