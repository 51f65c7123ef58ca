// Where the continuous-form cutter cuts: the paper's top edge, its left and right edges,
// the sprocket holes along the margins or the paper's end, and the fold between them.
#pragma once

#include "imagelib/cropdeskew/cfp_cutter.h"
#include "imagelib/cropdeskew/cfp_side_state.h"

// Inches to lines and pixels: x × resolution + 0.5, truncated.
struct CfpLengths {
    int resX, resY;
    int X(double inches) const { return int(inches * resX + 0.5); }
    int Y(double inches) const { return int(inches * resY + 0.5); }
};

// One call's measurements. msg carries the last profile or search result between the
// stages; a result below 1 ends the call (a lost profile too: a cut at a default line
// would hand out another page).
struct CfpCut {
    CFPSide* side;
    const CFPInfo* info;
    CfpLengths len;
    int L, N;
    bool holeSearch;
    int nRow, rowThreshold;
    int E = 0;               // paper end, lines from line 0
    bool endFound = false;
    int left = 0, width = 0;  // paper across, pixels
    int lo = 0, hi = 0;       // window the cut lies in
    int msg = 1;

    bool Fatal() const { return msg < 1; }
};

// Bright lines over the side's lines from line `from` on (lines before it are known to
// hold none): found, first and end (exclusive), counted from line 0.
void cfpFindPaperRows(CfpCut& cut, int from, int* found, int* start, int* end);

// Steps from the paper's edges to the cut line; returns the cut line W (check Fatal()).
int cfpCutLine(CfpCut& cut);
