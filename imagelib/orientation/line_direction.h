// The text-line direction of a window from the pairing of similar neighbouring glyphs.
#pragma once
#include <cstdint>

#include "imagelib/orientation/orientation_records.h"

// 0 with the direction in degrees (0..90 or 270..359, counter-clockwise, y up); 1 with
// fewer than 3 glyphs, leaving the direction untouched.
int AOLineDirection(const AOGlyph* glyphs, int32_t count, int32_t* projection, int32_t* profile,
                    int32_t profileLength, int32_t* direction);
