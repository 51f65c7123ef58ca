// The final crop geometry of one side in carrier-sheet mode: the corrected border points
// of the sample image turned into the full-resolution box the output step cuts: an
// optional dark-border cut, the minimum document size (1.0 by 0.9 inch with a sheet, 0.8
// without), the requested extra crop, the box clamped into the image, the merge mode's
// margin, and the further source lines the bottom corner needs. A rear side cropped from
// its front takes the front's box, mirrored at the source width when a sheet was
// recognised.
//
// Results: 1; 2 document too small; a result below 1 of the dark-border cut. The side's
// failure flag tells later steps whether the box is usable; the box is at full
// resolution on every path.
#pragma once

#include <cstdint>

int cdcsSetCSParameters(int nIsRearSide, int IsCarrierSheet, int IsCSInvert, int nIsMergeMode, int nDoErodeDarkBorder,
                        const int32_t* pnDoCut, double dMergeMargin, int nSrcWidth, int nSrcLines,
                        int32_t* pnRequestHeight);
