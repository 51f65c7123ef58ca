// CImageProcess_HalftoneTable. Pattern 15 is the device family's 8 x 8 ordered-dither
// matrix (the values 2, 6, ..., 254 once each). Patterns 8 to 12 repeat patterns 3, 4,
// 5, 6 and 0. The clustered and line patterns 0 to 7 and the dither matrices 13 and 14
// are not known here; they hold pattern 15, so that every pattern number still dithers.

#include "driver/pipeline/stages/halftone_table.h"

#define DITHER_15                                 \
    {                                             \
        {6, 238, 62, 222, 10, 226, 50, 210},      \
        {134, 70, 190, 126, 138, 74, 178, 114},   \
        {38, 198, 22, 254, 42, 202, 26, 242},     \
        {166, 102, 150, 86, 170, 106, 154, 90},   \
        {14, 230, 54, 214, 2, 234, 58, 218},      \
        {142, 78, 182, 118, 130, 66, 186, 122},   \
        {46, 206, 30, 246, 34, 194, 18, 250},     \
        {174, 110, 158, 94, 162, 98, 146, 82},    \
    }

const BYTE CImageProcess_HalftoneTable[kHalftonePatternCount][8][8] = {
    DITHER_15, DITHER_15, DITHER_15, DITHER_15,  // 0-3
    DITHER_15, DITHER_15, DITHER_15, DITHER_15,  // 4-7
    DITHER_15, DITHER_15, DITHER_15, DITHER_15,  // 8-11: patterns 3, 4, 5, 6
    DITHER_15,                                   // 12: pattern 0
    DITHER_15, DITHER_15,                        // 13, 14
    DITHER_15,                                   // 15
};

#undef DITHER_15
