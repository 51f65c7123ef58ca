// The 21 window centres of a contour-position template: the glyph's outline after the
// matcher's normalisation, walked clockwise from its leftmost point on the top edge and
// cut into 20 equal steps, closing on the start.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "imagelib/toolkit/records.h"

namespace glyphs {

using Chain = std::array<std::array<int8_t, 2>, 21>;

// False when the matcher would reject the outline.
bool MakeChain(const std::vector<ZRPoint>& contour, Chain& out);

// Invariants of a chain: centres on the grid, the start on the top edge, closed, and
// clockwise on the screen.
bool ChainHolds(const Chain& c);

}  // namespace glyphs
