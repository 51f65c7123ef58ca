// Painting over detected holes in the full-resolution page.
#pragma once

#include <cstdint>

#include "imagelib/cleanup/punch_hole_records.h"

// Every hole pixel takes a distance-weighted blend of the nearest pixels outside the
// hole along its row and column. Modes 2, 4, 8, 16; the fourth byte of 32-bit pixels is
// kept. Lists hold full-resolution boxes. 0, or -4001 when the scratch cannot be had.
int phrHoleRepair(uint8_t* image, int width, int height, int resolution, int colourMode,
                  const PHRHoleLists& lists);
