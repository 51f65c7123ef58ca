// Punch-hole removal: finds holes on a 200-dpi work image and paints them over in a copy
// of the page.
#pragma once

#include <cstdint>

#include "imagelib/cleanup/punch_hole_records.h"
#include "imagelib/utilkit/contour_set.h"

// The resolutions the engine is made for. The page is searched at 200 dpi and repaired
// in a scratch of 30 mm: far below the range the work image is blown up a hundredfold,
// far above it the scratch alone takes gigabytes.
constexpr uint16_t kPhrLeastResolution = 50;
constexpr uint16_t kPhrMostResolution = 1200;

// Colour modes 2 gray, 4 RGB, 8 RGBX, 16 XRGB; rows packed. *dst NULL receives a new
// page (AllocateMemory; the caller frees it), otherwise the page is written into *dst.
// 0, -4001 out of memory, -4003 bad colour mode or a resolution outside the range.
int phrPunchHoleRemoval(const uint8_t* src, int width, int height, uint16_t resolution,
                        uint8_t colourMode, uint8_t backgroundR, uint8_t backgroundG,
                        uint8_t backgroundB, int sensitivity, uint8_t** dst);

// The search of phrPunchHoleRemoval alone, on a page it takes: the holes in pixels of the
// 200-dpi work image, and in *work the row lookups its shape searches spent. 0, -4001,
// -4003 as phrPunchHoleRemoval.
int phrFindPunchHoles(const uint8_t* src, int width, int height, uint16_t resolution, uint8_t colourMode,
                      uint8_t background, int sensitivity, PHRHoleLists* lists, int64_t* work);

// 1 when the contour is far from square or turns back on itself like a thin stroke.
int phrRejectContour(const SCContour& contour);
// 1 when more than half of the contour lies on straight horizontal or vertical runs.
int phrIsStraightContour(const SCContour& contour);
