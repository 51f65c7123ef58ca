#include "imagelib/orientation/cjk_stroke_contour_walk.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "imagelib/services/logger.h"
#include "imagelib/orientation/cjk_stroke_assign.h"
#include "imagelib/orientation/cjk_stroke_contour_map.h"

namespace {

using Bins = std::array<int32_t, kWalkBins>;

// How the points of one walk spread over rows and columns.
struct WalkCounts {
    Bins row{}, col{};
    int32_t rows2 = 0, cols2 = 0;         // rows and columns that reached two points
    int32_t mr = 0, mrRow = 0, mrCol = 0; // most crowded row count, where first reached
    int32_t mc = 0, mcRow = 0, mcCol = 0; // most crowded column count, where first reached
    int32_t minR, maxR, minC, maxC;

    void Start(int32_t r, int32_t c)
    {
        ++row[r], ++col[c];
        minR = maxR = r, minC = maxC = c;
    }
    void Add(int32_t r, int32_t c)
    {
        if (++row[r] == 2) ++rows2;
        if (++col[c] == 2) ++cols2;
        if (row[r] > mr) mr = row[r], mrRow = r, mrCol = c;
        if (col[c] > mc) mc = col[c], mcRow = r, mcCol = c;
        minR = std::min(minR, r), maxR = std::max(maxR, r);
        minC = std::min(minC, c), maxC = std::max(maxC, c);
    }
};

Bins Sorted(const Bins& counts)
{
    Bins s = counts;
    std::qsort(s.data(), s.size(), sizeof(int32_t), CompareDescending);
    return s;
}

struct Walk {
    AOStroke* stroke;
    AOContourMap map;
    WalkCounts counts;
    int32_t n = 0;

    int32_t Row(int32_t k) const { return stroke->list_x[k]; }
    int32_t Col(int32_t k) const { return stroke->list_y[k]; }
    void Append(int32_t r, int32_t c)
    {
        stroke->list_x[n] = uint8_t(r);
        stroke->list_y[n] = uint8_t(c);
        ++n;
    }
    // The open neighbour a step reaches, inside the counted rows and columns; -1 for none.
    int NextStep(int32_t r, int32_t c) const
    {
        for (int d = 0; d < kStepCount; ++d) {
            const int32_t nr = r + kWalkRow[d], nc = c + kWalkCol[d];
            if (nr < kWalkBins && nc < kWalkBins && map.Open(nr, nc)) return d;
        }
        return -1;
    }
};

// A crowded line: its count exceeds the median by more than 1 beside a line of a single
// point. One exceeding it by more than 2 is taken at once, else the last one over by
// more than 1 when it qualifies. -1 for none.
int32_t CrowdedLine(const Bins& count, int32_t med)
{
    int32_t last = -1;
    bool lastQualifies = false;
    for (int32_t b = 0; b < kWalkBins; ++b) {
        const int32_t excess = count[b] - med;
        if (count[b] == 0 || excess <= 1) continue;
        const bool q = b == 0 ? count[1] == 1
                              : b == kWalkBins - 1 ? count[b - 1] == 1 : count[b - 1] == 1 || count[b + 1] == 1;
        if (q && excess > 2) return b;
        last = b, lastQualifies = q;
    }
    return lastQualifies ? last : -1;
}

// A column holding neither no point nor the typical count, alone between thin columns.
int32_t LoneColumn(const Bins& count, int32_t typical)
{
    for (int32_t b = 0; b < kWalkBins; ++b) {
        if (count[b] == 0 || count[b] == typical) continue;
        const bool leftThin = b == 0 || count[b - 1] < 2;
        const bool rightThin = b == kWalkBins - 1 || count[b + 1] < 2;
        if (leftThin && rightThin) return b;
    }
    return -1;
}

// Points kept when cutting through row b: up to the end of the first run in b when b
// lies in the upper part of the walk's box, else up to the point before b.
int32_t KeepAtRow(const Walk& w, int32_t b)
{
    if (b - w.counts.minR < w.counts.maxR - b) {
        for (int32_t k = 0; k + 1 < w.n; ++k)
            if (w.Row(k) == b && w.Row(k + 1) != b) return k + 1;
        return w.n;
    }
    for (int32_t k = 1; k < w.n; ++k)
        if (w.Row(k) == b) return k;
    return w.n;
}

// Points kept when cutting through column c: at whichever of its first and last points
// lies nearer the row of the walk's middle point.
int32_t KeepAtColumn(const Walk& w, int32_t c)
{
    int32_t first = -1, last = -1;
    for (int32_t k = 0; k < w.n; ++k)
        if (w.Col(k) == c) last = k, first = first < 0 ? k : first;
    if (first < 0) return w.n;
    const int32_t mid = w.Row(w.n / 2);
    const int32_t cutRow = std::abs(w.Row(first) - mid) < std::abs(w.Row(last) - mid) ? w.Row(first) : w.Row(last);
    for (int32_t k = first; k <= last; ++k)
        if (w.Col(k) == c && w.Row(k) == cutRow) return k + 1;
    return w.n;
}

// A histogram cut stands only when the first point it gives back is a break point.
int32_t HistogramCut(const Walk& w, bool rowBranch, int32_t rowSpan, int32_t colSpan, int32_t colAt)
{
    int32_t keep = w.n;
    if (rowBranch) {
        const int32_t b = CrowdedLine(w.counts.row, Sorted(w.counts.row)[(rowSpan + 1) / 2]);
        if (b >= 0) keep = KeepAtRow(w, b);
    } else {
        const int32_t c = colAt != 1 ? LoneColumn(w.counts.col, colAt)
                                     : CrowdedLine(w.counts.col, Sorted(w.counts.col)[(colSpan + 1) / 2]);
        if (c >= 0) keep = KeepAtColumn(w, c);
    }
    if (keep < w.n && strokePointCheck(w.stroke, keep) == 1) keep = w.n;
    return keep;
}

// Follows the walk point by point, cutting where crowded rows meet crowded columns
// lopsidedly or where the walk leaves a target line at a break point.
int32_t PointWalkCut(const Walk& w, bool rowBranch)
{
    const uint8_t* own = rowBranch ? w.stroke->list_x : w.stroke->list_y;
    const Bins& ownCount = rowBranch ? w.counts.row : w.counts.col;
    const Bins &rc = w.counts.row, &cc = w.counts.col;
    int32_t target = -1;
    for (int32_t k = 0; k + 1 < w.n; ++k) {
        int32_t a = 0, b = 0;
        if (cc[w.Col(k)] > 1 && rc[w.Row(k + 1)] > 1)
            a = cc[w.Col(k)], b = rc[w.Row(k + 1)];
        else if (rc[w.Row(k)] > 1 && cc[w.Col(k + 1)] > 1)
            a = rc[w.Row(k)], b = cc[w.Col(k + 1)];
        bool test = false;
        if (a > 0) {
            test = std::max(a, b) > 2 * std::min(a, b);
        } else if (own[k] == target) {
            const bool opensRun = k == 0 || own[k - 1] != target;
            if (opensRun && own[k + 1] != target) {
                target = -1;
                for (int32_t line = own[k]; line < kWalkBins; ++line)
                    if (ownCount[line] > 1) {
                        target = line;
                        break;
                    }
            } else {
                test = true;
            }
        }
        if (!test) continue;
        if (strokePointCheck(w.stroke, k) == 0 || own[k + 1] != own[k]) return k + 1;
        target = own[k];
    }
    return w.n;
}

bool Equal(const Walk& w, int32_t k, int32_t r, int32_t c) { return w.Row(k) == r && w.Col(k) == c; }

// 1 for a walk that runs off a corner of its box, 2 for a compact one; *corner when the
// walk turns a corner.
int WalkKind(const Walk& w, int32_t rowSpan, int32_t colSpan, int32_t topRow, int32_t topCol, bool* corner)
{
    const WalkCounts& m = w.counts;
    const int32_t L = w.n - 1;
    const bool firstTL = Equal(w, 0, m.minR, m.minC), firstBR = Equal(w, 0, m.maxR, m.maxC);
    const bool lastTL = Equal(w, L, m.minR, m.minC), lastBR = Equal(w, L, m.maxR, m.maxC);
    *corner = false;
    if ((firstTL && !lastBR) || (firstBR && !lastTL)) return *corner = true, 1;
    if (rowSpan * colSpan >= 5 * topRow * topCol) return 1;
    *corner = (std::abs(m.mrRow - (m.mcRow + 1 - m.mc)) <= 1 || std::abs(m.mrRow - m.mcRow) <= 1) &&
              (std::abs((m.mrCol + 1 - m.mr) - m.mcCol) <= 1 || std::abs(m.mrCol - m.mcCol) <= 1);
    return 2;
}

}  // namespace

int strokeConnectByUnClock(uint8_t* start, int32_t row, int32_t col, int32_t cols, int32_t rows, int32_t stride,
                           AOStroke* stroke)
{
    MDBG(1, "", "", "[%s:%d] %s in \n", AO_STROKE_HERE);
    Walk w{stroke, AOContourMap{start, row, col, cols, rows, stride}, {}, 0};
    if (!w.map.Inside(row, col)) return 0;
    const int32_t c0 = w.map.SlideStart(row, col);
    InitialStroke(stroke, 200);
    if (row >= kWalkBins || c0 >= kWalkBins) {
        w.map.At(row, c0) = kContourDead;
        return 0;
    }
    w.Append(row, c0);
    w.counts.Start(row, c0);
    w.map.At(row, c0) = kContourStart;
    for (int32_t r = row, c = c0; w.n < kAOStrokePoints && w.map.MayStepFrom(r, c);) {
        const int d = w.NextStep(r, c);
        if (d < 0) break;
        r += kWalkRow[d], c += kWalkCol[d];
        w.map.At(r, c) = kContourTaken;
        w.Append(r, c);
        w.counts.Add(r, c);
    }
    if (w.n <= 2) {
        if (w.n == 2) w.map.At(w.Row(1), w.Col(1)) = kContourOpen;
        w.map.At(row, c0) = kContourDead;
        return 0;
    }
    const WalkCounts& m = w.counts;
    const Bins rowSorted = Sorted(m.row), colSorted = Sorted(m.col);
    const int32_t rowSpan = m.maxR - m.minR, colSpan = m.maxC - m.minC;
    const int32_t topRow = rowSorted[0], topCol = colSorted[0];
    const int32_t rowAt = rowSorted[rowSpan], colAt = colSorted[colSpan];
    bool corner = false;
    const int result = WalkKind(w, rowSpan, colSpan, topRow, topCol, &corner);
    stroke->num = w.n;
    const bool rowBranch = corner || rowSpan >= colSpan;
    int32_t keep = w.n;
    if (m.cols2 > 1 && m.rows2 > 1)
        keep = PointWalkCut(w, rowBranch);
    else if (rowBranch ? topRow - rowAt > 1 || rowAt > 1 : topCol - colAt > 1 || colAt > 1)
        keep = HistogramCut(w, rowBranch, rowSpan, colSpan, colAt);
    for (int32_t k = keep; k < w.n; ++k) w.map.At(w.Row(k), w.Col(k)) = kContourOpen;
    const AOPointBox box = AOBoxOfPoints(*stroke, keep);
    AssignStroke(stroke, box.max_x, box.max_y, box.min_x, box.min_y, keep, 0);
    MDBG(1, "", "", "[%s:%d] %s out\n", AO_STROKE_HERE);
    return result;
}
