// The contour-position matcher: recognises digits and Latin letters of a window by the path
// of their outline and votes for the upright or the turned orientation.
#pragma once
#include <cstdint>

#include "imagelib/orientation/orientation_records.h"
#include "imagelib/orientation/template_db.h"

// 0 when it added votes to the histogram, 1 when it added nothing. The third and fourth
// angles are not used. Work buffers: outline x and y of 19,602 int32, turned x and y of
// 1,000 int32.
int CPRMatch(int lineDirection, int upright, int turned, int third, int fourth, const AOGlyph* glyphs,
             int glyphCount, int threshold, int32_t* outlineX, int32_t* outlineY, int32_t* turnedX,
             int32_t* turnedY, const CPRTemplate* db, int32_t* histogram);
