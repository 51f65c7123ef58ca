// The magnetic-ink digits 1 to 9, drawn as blocks on a 10 x 14 grid after the shapes of
// the E-13B set (no such font is packaged): heavy strokes, square corners, the lower
// loop of 6 and 8 wider than the upper one.
#pragma once

#include "tools/glyph_templates/glyph_bitmap.h"

namespace glyphs {

// digit 1..9
BlockGlyph MicrDigit(int digit);

}  // namespace glyphs
