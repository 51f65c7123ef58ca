// Dark-border cutting at detection time: how deep a dark rim (paper edge, the shadow of a
// thick sheet) reaches into the document along each detected border, measured on the
// 100-dpi sample image, so the borders can be moved inward before the output geometry.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/cdc_records.h"

// Cut sizes in sample pixels (top, left, right, bottom), each 0 .. 0.12 inch, from the
// corners of CroppingInfo (sample pixels) and the skew angle in degrees. With
// useSideFlags only the edges whose sides[] entry is non-zero are measured. Results: 1
// (cuts written); 2 a sample under 0.8 inch either way; -2 wrong arguments; -9 memory.
// cuts is written only on 1.
int cdcCutDarkBorder(int32_t useSideFlags, const CDCInfo* info, const int32_t* sides, int32_t* cuts,
                     int32_t fixShift, double angle);

// One edge: positions begin .. end - 1 along it, the edge line through the reference
// point (along, across) with the slope of -angle, rows examined `depth` deep in
// depthDir. Writes the rows to cut (0 .. maxCut). Results: 1, -2 or -9.
struct DarkEdgeScan {
    const uint8_t* image;
    int32_t refAlong, refAcross;
    int32_t begin, end;
    double angle;
    int32_t skip;
    int32_t depthDir;
    int32_t stepAlong, stepAcross;
    int32_t alongLimit, acrossLimit;
    int32_t depth;
    int32_t fixShift;
    int32_t morph;
    int32_t minRun;
    int32_t maxCut;
};
int cdcCutBorderIndep(int32_t* cutLength, const DarkEdgeScan& scan);
