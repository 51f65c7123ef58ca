// Parts that the stroke traces share: the trace's own point list (a trace may run past
// the 200 points of a stroke record before it is dropped), the plateau segments of the
// axis traces and the storing of an accepted stroke.
#pragma once
#include <cstdint>

#include "imagelib/orientation/cjk_stroke_planes.h"
#include "imagelib/orientation/cjk_stroke_records.h"

struct AOTraceContext {
    AOPlaneSet planes;
    AOStroke* strokes;
    int count;   // strokes stored so far
    AOWord* word;
    int pen;
    uint8_t* scratch; // room for (rows + 1) x (cols + 1) bytes, apart from image and planes
};

// Every step moves down or sideways, so a trace visits at most rows + cols points.
constexpr int kAOTraceMaxPoints = 2 * 258 + 4;

struct AOTracePath {
    int n = 0;
    uint8_t row[kAOTraceMaxPoints];
    uint8_t col[kAOTraceMaxPoints];
    int32_t stepsDl[kAOTraceMaxPoints];
    int32_t stepsDr[kAOTraceMaxPoints];
    int32_t stepsAxis[kAOTraceMaxPoints];

    bool Full() const { return n >= kAOTraceMaxPoints; }
    void Append(int r, int c, int dl, int dr, int axis)
    {
        row[n] = uint8_t(r);
        col[n] = uint8_t(c);
        stepsDl[n] = dl;
        stepsDr[n] = dr;
        stepsAxis[n] = axis;
        ++n;
    }
};

// A plateau of equal run values along a trace: point indices start..end (-1 unset).
struct AOSegment {
    int s = -1, e = -1, w = 0;
};

enum class AOSegmentStep { Go, Stop };

// Case update at point l with run value x. `matches` tells whether x agrees with the
// plateau (the diagonal case compares either of its two runs); `others` are the two
// other cases' plateau values; `own` marks the trace's own direction.
AOSegmentStep AOUpdateSegment(AOSegment& seg, int l, int x, bool matches, int other1, int other2, bool own,
                              int pen);

// The record that a trace fills next, or NULL when the array is full.
AOStroke* AONextStroke(AOTraceContext& ctx);

// Points first..last of the path become the next stroke (step counts rebased to the
// first); the box is taken over them. Returns the stored stroke, or NULL when the array
// is full or the stroke holds more than 199 points.
AOStroke* AOStoreAxisStroke(AOTraceContext& ctx, const AOTracePath& path, int first, int last, uint8_t ori,
                            int weight, bool withSteps);

// Measures and registers the filled record as the next stroke and counts it.
void AOCommitStroke(AOTraceContext& ctx, AOStroke* s, int n, uint8_t maxX, uint8_t maxY, uint8_t minX,
                    uint8_t minY);
