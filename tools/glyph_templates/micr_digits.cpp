/*
 * Draws a digit as a union of filled rectangles on a small grid; closed loops come from four-sided
 * frames merged with plain strokes.
 */
#include "tools/glyph_templates/micr_digits.h"

namespace glyphs {

namespace {

// A closed frame of the given stroke widths.
std::vector<Block> Ring(Block outer, int side, int cap)
{
    // Corners are inclusive, hence the -1 and +1: Ring({0, 6, 9, 13}, 3, 2) fills rows 6-7 and
    // 12-13 and columns 0-2 and 7-9, leaving columns 3-6 of rows 8-11 open.
    return {{outer.left, outer.top, outer.right, outer.top + cap - 1},
            {outer.left, outer.bottom - cap + 1, outer.right, outer.bottom},
            {outer.left, outer.top, outer.left + side - 1, outer.bottom},
            {outer.right - side + 1, outer.top, outer.right, outer.bottom}};
}

std::vector<Block> Join(std::vector<Block> a, const std::vector<Block>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

BlockGlyph MicrDigit(int digit)
{
    std::vector<Block> b;
    switch (digit) {
    case 1: b = {{4, 0, 6, 13}, {2, 0, 3, 2}, {3, 8, 8, 13}}; break;
    case 2: b = {{1, 0, 8, 2}, {6, 0, 8, 6}, {1, 5, 8, 7}, {0, 5, 4, 13}, {0, 11, 9, 13}}; break;
    case 3: b = {{1, 0, 7, 2}, {5, 0, 7, 6}, {2, 5, 7, 7}, {5, 5, 9, 13}, {1, 11, 9, 13}}; break;
    case 4: b = {{0, 0, 2, 8}, {0, 7, 9, 9}, {5, 3, 8, 13}}; break;
    case 5: b = {{1, 0, 8, 2}, {1, 0, 3, 7}, {1, 5, 8, 7}, {5, 5, 9, 13}, {0, 11, 9, 13}}; break;
    case 6: b = Join({{0, 0, 3, 13}, {0, 0, 7, 2}}, Ring({0, 6, 9, 13}, 3, 2)); break;
    case 7: b = {{0, 0, 9, 2}, {6, 0, 8, 7}, {4, 6, 8, 13}}; break;
    // The rings meet at rows 6 and 7, giving one connected shape with two holes.
    case 8: b = Join(Ring({1, 0, 8, 6}, 2, 2), Ring({0, 7, 9, 13}, 3, 2)); break;
    // A value outside 1 to 9 also lands here and gets the drawing of 9.
    default: b = Join(Ring({0, 0, 9, 7}, 3, 2), {{6, 0, 9, 13}}); break;
    }
    return BlockGlyph{10, 14, b};
}

}  // namespace glyphs
