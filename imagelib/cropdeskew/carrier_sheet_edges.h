// The carrier sheet's own edges in the engine's sample images: clearing them from the
// edge map before the document's borders are searched again, and telling a sheet
// border from a document border by the sheet's luminance level.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/cdc_records.h"

// Clears, for the searches of one side, the pattern band above the top line, the strips
// outside the pattern ends (or the left and right borders), and with nDoCropBottom all
// below the bottom. With nDoCheckLevel, edge-direction bits on sheet-coloured ground in
// the near half are dropped too. Border arrays are T, L, R, B.
void cdcsCSRemoveEdge(const uint8_t* pLum, uint8_t* pEdgeMap, int nWidth, int nHeight, int nLumBytesPerLine,
                      int nEdgeBytesPerLine, double dAngle, int nResolution, int nDoCropLeft, int nDoCropRight,
                      int nDoCropBottom, const int32_t* pnBorderX, const int32_t* pnBorderY, int nMarkLX, int nMarkLY,
                      int nMarkRX, int nMarkRY, int nDoCheckLevel, int nLevel, int nLevelDiff);

// Clears a check flag when the window just inside (or, for the out flags, just outside)
// the left or right border differs from the sheet level by nLevelDiff or more.
void cdcsCheckCSBackground(const CDCInfo* pCDCInfo, int nDoCheck, int nLevel, int nLevelDiff, int* pnDoCheckLeft,
                           int* pnDoCheckRight, int* pnDoCheckOutLeft, int* pnDoCheckOutRight, int nGap, int nLength);
