// Where the document inside a recognised carrier sheet is expected: below the pattern
// band, ending where a 6.2-inch (A5) or a 12.59-inch document would; which of the
// engine's side and bottom borders are the sheet's and must be searched again.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/carrier_crop_frame.h"
#include "imagelib/cropdeskew/cdc_records.h"

// The sheet's pattern end points as seen on this side.
struct CsSheetEnds {
    int32_t lx = 0, ly = 0, rx = 0, ry = 0;
};

// What the crop inside the sheet searches again. found and shadow are the engine
// searches' shared flags and shadow widths, top, left, right, bottom.
struct CsCropPlan {
    int32_t cropLeft = 1, cropRight = 1, cutBottom = 0;
    int32_t outLeft = 0, outRight = 0;
    int32_t found[4] = {0, 0, 0, 0};
    int32_t shadow[4] = {0, 0, 0, 0};
    CsSheetEnds ends;
    void setSideFlags() { found[1] = !cropLeft, found[2] = !cropRight; }
};

// The expected bottom line: its anchor, through which it runs with the document's skew.
struct CsExpectedBottom {
    int32_t length = 0;  // sample lines from the top: rnd(6.2 or 12.59 inch × res)
    int32_t bx = 0, by = 0;
    int32_t rowAt(int32_t x, double t) const;
};

struct CsBandInput {
    int32_t W, H, res;
    int isA5Sheet;
    int passCrop;  // black backing with the model's pass-crop setting
    CsSheetEnds ends;
};

// Moves the top point down the document by the pattern height; returns that height in
// sample lines.
int32_t csShiftTopBelowPattern(CroppingInfo& c, const CsSkew& k, int32_t res, double ptnHeight);

CsExpectedBottom csExpectedBottom(const CroppingInfo& c, const CsSkew& k, int32_t H, int32_t res, int isA5Sheet);

// Steps the side points into the band (or to the alternative border when outside it),
// decides which sides and the bottom are searched again, and moves a bottom that is the
// sheet's up to the expected line. Writes the remaining length (inches) when the
// document ends above that line.
CsCropPlan csPlanInsideSheet(CDCInfo& info, const CsSkew& k, const CsBandInput& in, int32_t patternLines,
                             double* remainLength);

// The pattern ends of a rear side mirrored about the sample width and shifted.
CsSheetEnds csSheetEndsFor(bool mirrored, int32_t W, int32_t shiftX, const CsSheetEnds& stored);
