/*
 * Holds the plateau logic and the record storing behind the traces. AOUpdateSegment grows,
 * restarts or ends a plateau point by point; an accepted one is copied from the path into the next
 * free record, which is then measured and counted.
 */
#include "imagelib/orientation/cjk_stroke_trace_parts.h"

#include <algorithm>

#include "imagelib/orientation/cjk_stroke_measure.h"

AOSegmentStep AOUpdateSegment(AOSegment& seg, int l, int x, bool matches, int other1, int other2, bool own,
                              int pen)
{
    if (seg.s == -1) {
        seg.s = l;
        // The value is set only here; a later restart moves the bounds but keeps it.
        seg.w = x;
        return AOSegmentStep::Go;
    }
    const bool below = seg.w < other1 || seg.w < other2;
    if (seg.e == -1) {
        // A point directly after the start or end extends the plateau without having to match.
        // Only after a gap does a mismatch stop the trace.
        if (seg.s == l - 1) seg.e = l;
        else if (!matches) return AOSegmentStep::Stop;
        else if (below) seg.s = l;
        else seg.e = l;
        return AOSegmentStep::Go;
    }
    if (seg.e == l - 1) {
        seg.e = l;
        return AOSegmentStep::Go;
    }
    if (!matches) return AOSegmentStep::Stop;
    if (below) {
        // A long plateau of the trace's own direction survives a stronger crossing.
        if (!own || seg.e - seg.s < 2 * pen) {
            seg.s = l;
            seg.e = -1;
        }
    } else {
        seg.e = l;
    }
    return AOSegmentStep::Go;
}

AOStroke* AONextStroke(AOTraceContext& ctx)
{
    // The slot is not reserved: until AOCommitStroke raises the count, the next call returns the
    // same record.
    return ctx.count < kAOStrokeCapacity ? &ctx.strokes[ctx.count] : nullptr;
}

void AOCommitStroke(AOTraceContext& ctx, AOStroke* s, int n, uint8_t maxX, uint8_t maxY, uint8_t minX,
                    uint8_t minY)
{
    // Set before the count rises, so index equals the record's position in the array.
    s->index = ctx.count;
    StrokeMeasure(s, maxX, maxY, minX, minY, n, 0, ctx.word, ctx.planes.cols, ctx.pen);
    ++ctx.count;
}

AOStroke* AOStoreAxisStroke(AOTraceContext& ctx, const AOTracePath& path, int first, int last, uint8_t ori,
                            int weight, bool withSteps)
{
    const int n = last - first + 1;
    AOStroke* s = AONextStroke(ctx);
    if (!s || n < 1 || n > kAOStrokePoints - 1) return nullptr;
    uint8_t maxX = 0, maxY = 0, minX = 255, minY = 255;
    for (int k = 0; k < n; ++k) {
        const uint8_t r = path.row[first + k], c = path.col[first + k];
        s->list_x[k] = r;
        s->list_y[k] = c;
        maxX = std::max(maxX, r);
        minX = std::min(minX, r);
        maxY = std::max(maxY, c);
        minY = std::min(minY, c);
        if (withSteps) {
            // Rebased so that the stroke starts at 0: a path count of 7 becomes 3 when the first
            // point had 4.
            s->steps_dl[k] = path.stepsDl[first + k] - path.stepsDl[first];
            s->steps_dr[k] = path.stepsDr[first + k] - path.stepsDr[first];
            s->steps_axis[k] = path.stepsAxis[first + k] - path.stepsAxis[first];
        }
    }
    s->ori = ori;
    s->weight = weight;
    AOCommitStroke(ctx, s, n, maxX, maxY, minX, minY);
    return s;
}
