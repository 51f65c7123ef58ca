// The document inside a recognised carrier sheet, cropped and deskewed on the engine's
// sample images of the carrier-sheet record set: the top moved below the pattern band,
// the sheet's own side and bottom borders found and searched again with the sheet's
// edges out of the edge map, the skew optionally measured again, and the shadow and
// safety margins added. The edge map and the sample are left as they were.
//
// Results: 1 done; 2 document too small; -2 no sample to work on; -9 out of memory;
// otherwise a result of 0 or below of an engine search. A failed side keeps the border
// points it came with (the top below the pattern when that much was done).
#pragma once

int cdcsCSCropDeskew(double* pdRemainLength, int nIsRearSide, int nIsDuplex, int DoBlackBGPassCrop,
                     int nIsBlackBackground, int nIsA5Sheet, double CSPtnHeight, int nIsMergeMode, int IsCarrierSheet,
                     int nDoDeskewAgain, int nIsNotTopAlignedDoc, int CSLeftX, int CSLeftY, int CSRightX,
                     int CSRightY, int CSShiftX);
