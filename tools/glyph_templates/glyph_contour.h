// The outer contour of a drawn glyph's largest component as the orientation engine
// traces it, with the hole count its window step would give it.
#pragma once

#include <vector>

#include "imagelib/toolkit/records.h"
#include "tools/glyph_templates/glyph_bitmap.h"

namespace glyphs {

struct Traced {
    std::vector<ZRPoint> points;
    int holes = 0;
    int components = 0;  // outer contours the engine kept
};

// False when nothing traceable is drawn.
bool TraceLargest(const Bitmap& bitmap, Traced& out);

}  // namespace glyphs
