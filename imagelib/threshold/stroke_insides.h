// Stroke insides: a tint's flood runs through the soft ramps of a bold stroke on it
// into the stroke's flat inside, which the tint rule then leaves white and the stroke
// comes out hollow.
#pragma once
#include <cstdint>

namespace orvel {

// Takes out of `shade` (cols x rows bytes, 1 = shade) the deep shade cells, darker by
// `contrast` at least than the lightest shade cell within `2 * side` cells, whose
// 4-connected deep group holds no `side` x `side` square of deep cells: the inside of a
// stroke on the tint, dark content for the flat rule. A wider deep area (a darker strip
// on the tint) stays shade. `scratch` is at least 4 x cols x rows bytes, 4-aligned.
void ReleaseStrokeInsides(const uint8_t* reduced, int64_t cols, int64_t rows, int contrast, int64_t side,
                          uint8_t* shade, uint32_t* scratch);

}  // namespace orvel
