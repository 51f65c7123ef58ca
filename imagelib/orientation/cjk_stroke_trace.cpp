/*
 * Turns one character region into stroke records and summary counters. StrokeTrace fills the
 * planes and scans the region twice, axis traces first and diagonal traces second; the traces
 * share one context and use up the edge marks they follow. AOCountStrokes then reads the stored
 * records back and counts them by zone and side.
 */
#include "imagelib/orientation/cjk_stroke_trace.h"

#include <cstring>

#include "imagelib/orientation/cjk_stroke_trace_axis.h"
#include "imagelib/orientation/cjk_stroke_trace_diagonal.h"

namespace {

int Third(int v, const int32_t* cuts) { return v < cuts[0] ? 0 : v < cuts[1] ? 1 : 2; }

void Bump(uint8_t& counter)
{
    // Stops at 255, so that a crowded zone does not wrap round to zero.
    if (counter < 255) ++counter;
}

}  // namespace

void AOCountStrokes(const AOStroke* strokes, int count, AOWord* word, int cols, int rows, int pen)
{
    std::memset(word->zone_counts, 0, sizeof word->zone_counts);
    std::memset(word->side_counts, 0, sizeof word->side_counts);
    for (int i = 0; i < count; ++i) {
        const AOStroke& s = strokes[i];
        const int k = AOOriSlot(s.ori);
        if (k < 0 || s.num < 1 || s.num > kAOStrokePoints) continue;
        const int zr = Third(s.list_x[s.num / 2], word->ink_rows);
        const int zc = Third(s.list_y[s.num / 2], word->ink_cols);
        if (s.weight >= 3 * pen) Bump(word->zone_counts[zr][zc][k]);
        if (s.weight <= pen) continue;
        // The stroke has to cross row 7 and have its middle point outside the lower third. The
        // bottom test mirrors this with row rows - 9, which is row 55 of 64.
        if (zr <= 1 && s.min_x <= 7 && s.max_x >= 7) Bump(word->side_counts[kAOSideTop][k]);
        if (zr >= 1 && s.min_x < rows - 8 && s.max_x >= rows - 9) Bump(word->side_counts[kAOSideBottom][k]);
        if (zc <= 1 && s.min_y <= 7 && s.max_y >= 7) Bump(word->side_counts[kAOSideLeft][k]);
        if (zc >= 1 && s.min_y < cols - 8 && s.max_y >= cols - 9) Bump(word->side_counts[kAOSideRight][k]);
    }
}

int StrokeTrace(const uint8_t* image, uint8_t* planes, AOStroke* strokes, int* count, AOWord* word, int cols,
                int rows, int stride, int pen, int /*region*/, uint8_t* scratch)
{
    AOTraceContext ctx{AOMakePlaneSet(image, planes, cols, rows, stride), strokes, 0, word, pen, scratch};
    const bool fits = rows > 0 && cols > 0 && rows <= 256 && cols <= 256 && cols <= stride;
    if (fits) {
        AOFillStrokePlanes(ctx.planes);
        const AOPlaneSet& s = ctx.planes;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                if (s.At(kMarkLeft, r, c) == kMarkOpen) AOVerticalTrace(ctx, r, c);
                if (s.At(kMarkTop, r, c) == kMarkOpen) AOHorizontalTrace(ctx, r, c);
                if (s.At(kMarkBottom, r, c) == kMarkOpen) AOMarkingTrace(ctx, r, c);
            }
        }
        // This scan waits for the whole first one: axis traces retire diagonal marks on pixels
        // further down the scan, so a merged loop could start diagonals on straight strokes.
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                if (s.At(kMarkUpperLeft, r, c) == kMarkOpen) AORisingTrace(ctx, r, c);
                if (s.At(kMarkLowerLeft, r, c) == kMarkOpen) AOFallingTrace(ctx, r, c);
            }
        }
    }
    *count = ctx.count;
    // A region that does not fit gets here with a count of 0, which still clears the counters.
    AOCountStrokes(strokes, ctx.count, word, cols, rows, pen);
    return 0;
}
