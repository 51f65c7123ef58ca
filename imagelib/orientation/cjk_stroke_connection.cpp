/*
 * Scans a contour map in row order, and each open pixel it meets sets off a walk that moves only
 * sideways or down. The walk marks what it takes in the shared map, so later starts skip it, and
 * collects its points in the next free stroke slot. It is then offered to the strokes already
 * kept, newest first, and appended where one ends beside its start and runs alike; otherwise the
 * slot is measured as a new stroke. Throughout, x fields hold rows and y fields columns.
 */
#include "imagelib/orientation/cjk_stroke_connection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "imagelib/services/logger.h"
#include "imagelib/orientation/cjk_stroke_contour_map.h"
#include "imagelib/orientation/cjk_stroke_measure.h"

namespace {

constexpr int32_t kPointSide = 256;                    // rows and columns a byte point reaches
constexpr int32_t kWalkPoints = kAOStrokePoints - 1;   // the most StrokeMeasure measures
constexpr int32_t kPen = 100;                          // so wide that no curve class is given
constexpr int32_t kNoSlope = 1000;

bool Touches(const AOStroke& s, int32_t r, int32_t c)
{
    const int32_t last = AOPointCount(s) - 1;
    return std::abs(s.list_x[last] - r) <= 1 && std::abs(s.list_y[last] - c) <= 1;
}

bool Flat(int32_t rowSpan, int32_t colSpan) { return rowSpan < colSpan; }

// Slope in eighths, kNoSlope for a zero denominator.
int32_t Eighths(int32_t num, int32_t den) { return den == 0 ? kNoSlope : 8 * num / den; }

// A diagonal stroke continues when the walk runs at its slope.
bool SameSlope(const AOStroke& walk, int32_t n, const AOStroke& s)
{
    // The stroke is sampled over at most the walk's length from its own start, so only its first n
    // points count, not the end that the walk touches.
    const int32_t i = std::min(n - 1, AOPointCount(s) - 1);
    const int32_t dr = walk.list_x[n - 1] - walk.list_x[0], dc = walk.list_y[n - 1] - walk.list_y[0];
    const int32_t sdr = s.list_x[i] - s.list_x[0], sdc = s.list_y[i] - s.list_y[0];
    int32_t j = Eighths(dr, dc), k = Eighths(sdr, sdc);
    // Near-flat walks have too coarse a slope in eighths, so both ratios are inverted. A walk of 1
    // row over 4 columns gives 2 and becomes 32; a stroke of 1 over 3 becomes 24, and the
    // difference of 8 stays under the limit of 10.
    if (j != 0 && std::abs(j) <= 3) j = Eighths(dc, dr), k = Eighths(sdc, sdr);
    if (j == 0 || k == 0) return j == k;
    if (j == kNoSlope || k == kNoSlope) return j == k;
    return std::abs(j - k) < 10;
}

bool Continues(const AOStroke& walk, int32_t n, const AOPointBox& box, const AOStroke& s)
{
    const int32_t sn = AOPointCount(s);
    // Refusing a sum above kWalkPoints keeps the caller's memcpy inside the point lists; the empty
    // test comes first because Touches reads the last point.
    if (sn == 0 || sn + n > kWalkPoints || !Touches(s, walk.list_x[0], walk.list_y[0])) return false;
    if (sn <= 1) return true;
    // Up to 5 walk points or 4 stroke points are enough to join on box shape alone when both boxes
    // agree; a mismatch still falls through to the test by class.
    if ((n - 1 <= 4 || sn <= 4) &&
        Flat(box.max_x - box.min_x, box.max_y - box.min_y) == Flat(s.max_x - s.min_x, s.max_y - s.min_y))
        return true;
    auto same = [n](const uint8_t* v) { return v[0] == v[1] || (n > 2 && v[1] == v[2]); };
    switch (s.ori) {
    case kAOHorizontal: return same(walk.list_x);
    case kAOVertical: return same(walk.list_y);
    case kAORising:
    case kAOFalling: return SameSlope(walk, n, s);
    default: return false;
    }
}

// Nothing open or walked above or left of the start: the walk opens a new stroke.
bool OpensStroke(const AOContourMap& map, int32_t r, int32_t c)
{
    const int32_t dr[4] = {0, -1, -1, -1}, dc[4] = {-1, -1, 0, 1};
    for (int i = 0; i < 4; ++i)
        if (map.Inside(r + dr[i], c + dc[i]) && map.At(r + dr[i], c + dc[i]) != 0) return false;
    return true;
}

}  // namespace

int strokeConnectByUnClockEx(const uint8_t* image, uint8_t* start, int32_t row, int32_t col, int32_t cols,
                             int32_t rows, int32_t stride, AOStroke* stroke, int32_t before, AOWord* word)
{
    MDBG(1, "", "", "[%s:%d] %s in \n", AO_STROKE_HERE);
    const AOContourMap map{start, row, col, std::min(cols, kPointSide), std::min(rows, kPointSide), stride};
    if (!map.Inside(row, col)) return 0;
    // A slid start begins at the right end of its run, and since left is searched first the walk
    // then comes back along it.
    const int32_t c0 = map.SlideStart(row, col);
    auto value = [&](int32_t r, int32_t c) { return image[int64_t(r) * stride + c]; };
    InitialStroke(stroke, 200);
    AOStroke& w = *stroke;
    int32_t n = 0;
    AOPointBox box{uint8_t(row), uint8_t(c0), uint8_t(row), uint8_t(c0)};
    auto add = [&](int32_t r, int32_t c) {
        w.list_x[n] = uint8_t(r), w.list_y[n] = uint8_t(c), ++n;
        box.max_x = std::max(box.max_x, uint8_t(r)), box.min_x = std::min(box.min_x, uint8_t(r));
        box.max_y = std::max(box.max_y, uint8_t(c)), box.min_y = std::min(box.min_y, uint8_t(c));
    };
    add(row, c0);
    const uint8_t startValue = value(row, c0);
    map.At(row, c0) = kContourStart;
    int last = -1;
    for (int32_t r = row, c = c0; n < kWalkPoints && map.MayStepFrom(r, c);) {
        // Holding a downward or rightward direction stops the walk from turning off at each open
        // pixel on its left; left needs no such hold, being first in the search order.
        int d = last >= kStepDownLeft && map.Open(r + kWalkRow[last], c + kWalkCol[last]) ? last : -1;
        for (int i = 0; d < 0 && i < kStepCount; ++i)
            if (map.Open(r + kWalkRow[i], c + kWalkCol[i])) d = i;
        if (d < 0) {
            if (n > 1) break;
            map.At(row, c0) = kContourDead;
            return 0;
        }
        r += kWalkRow[d], c += kWalkCol[d];
        const bool leavesValue = n >= 2 && value(r, c) != startValue;
        const bool diagonal = d == kStepDownLeft || d == kStepDownRight;
        // The first pixel of another value still closes the walk as its last point, except a
        // diagonal step onto value 0, which is left open for a later walk.
        if (!leavesValue || !diagonal || value(r, c) != 0) {
            map.At(r, c) = kContourTaken;
            add(r, c);
        }
        if (leavesValue) break;
        last = d;
    }
    if (before > 0 && !OpensStroke(map, row, c0)) {
        AOStroke* base = stroke - before;
        for (int32_t i = before - 1; i >= 0; --i) {
            AOStroke& s = base[i];
            if (!Continues(w, n, box, s)) continue;
            std::memcpy(s.list_x + s.num, w.list_x, size_t(n));
            std::memcpy(s.list_y + s.num, w.list_y, size_t(n));
            s.num += n;
            map.At(row, c0) = kContourTaken;
            StrokeMeasure(&s, std::max(s.max_x, box.max_x), std::max(s.max_y, box.max_y),
                          std::min(s.min_x, box.min_x), std::min(s.min_y, box.min_y), s.num, 0, word, cols, kPen);
            return 0;
        }
    }
    StrokeMeasure(stroke, box.max_x, box.max_y, box.min_x, box.min_y, n, 0, word, cols, kPen);
    MDBG(1, "", "", "[%s:%d] %s out\n", AO_STROKE_HERE);
    return 1;
}

void StrokeDecomposeMaxDist(const uint8_t* image, uint8_t* map, AOStroke* strokes, int32_t* count, AOWord* word,
                            int32_t cols, int32_t rows, int32_t stride)
{
    MDBG(1, "", "", "[%s:%d] %s in \n", AO_STROKE_HERE);
    InitialAOWord(word);
    int32_t kept = 0;
    const int32_t walkRows = std::min(rows, kPointSide), walkCols = std::min(cols, kPointSide);
    for (int32_t r = 0; r < walkRows && kept < kAOStrokeCapacity; ++r)
        for (int32_t c = 0; c < walkCols && kept < kAOStrokeCapacity; ++c) {
            uint8_t* at = map + int64_t(r) * stride + c;
            if (*at != kContourOpen) continue;
            strokes[kept].index = kept;
            // A walk whose start lies in row 0 or column 0 may not step, so it can return 1 with a
            // single point; its slot is used again, as after a 0.
            if (strokeConnectByUnClockEx(image, at, r, c, cols, rows, stride, &strokes[kept], kept, word) == 1 &&
                strokes[kept].num > 1)
                ++kept;
        }
    *count = kept;
    MDBG(1, "", "", "[%s:%d] %s out \n", AO_STROKE_HERE);
}
