// The top and bottom searches' corners: the longest run of hit columns on the found
// line is followed outwards column by column, bridging short gaps and steps, and its ends
// correct the side border points where they reach further out; where the corner and the
// side disagree, a shadow band down the side is measured again.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/cdc_records.h"

// The two ends of a run of hit columns along one sweep row.
class CornerRun {
public:
    explicit CornerRun(int32_t runLength) : runLength_(runLength) {}

    void restart() { *this = CornerRun(runLength_); }
    // A column hit at `row` continues the run.
    void extend(int32_t x, int32_t row);
    // A column without a hit ends the run; a long one leaves its right end there.
    void end(int32_t x, int32_t row);

    bool leftFixed = false;
    int32_t leftX = 0, leftY = 0;
    bool rightSet = false;
    int32_t rightX = 0, rightY = 0;

private:
    int32_t runLength_;
    int32_t count_ = 0;      // extensions in the current run
    int32_t leftCount_ = 0;  // while the left end is open
};

struct CornerTracingArgs {
    int32_t edgeMask;
    const int32_t* lineOffsets;  // the sweep line's row offset per column
    double cosine, tan;          // of -angle
    int32_t horizontal, sideDetection, uniformBacking, keepSideShadow;
    int32_t tolerance;           // misses allowed in a row
    int32_t reach;               // rows above and below the predicted row
    int32_t depth;               // side-shadow sample rows
    int32_t sideMismatch, sideMismatchHigh, sideStart, sideStart2, sideProfileBefore, sideShadowMinimum;
    int32_t cornerMarginBase;
    int32_t shadowColumns, shadowN, shadowC2, shadowT, shadowU, shadowV;
};

// Traces both ends of `run` (direction 1 below a top border, -1 above a bottom one) and
// updates the left and right border points, found flags and shadow results.
// `scratch` holds depth + SampleHeight ints. Returns 1, or a shadow detector's result of
// 0 or below.
int cdcTraceCorners(const CornerTracingArgs& a, CDCInfo& info, int32_t direction, CornerRun run, int32_t* found,
                    int32_t* shadow, int32_t* scratch);
