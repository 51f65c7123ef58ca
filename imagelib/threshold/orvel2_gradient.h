// Gradient classes of the second generation's thumbnail: two gradient maps, their
// edge levels and the class of every cell (flat, weak edge, strong edge).
#pragma once
#include "imagelib/threshold/orvel2_levels.h"
#include "imagelib/threshold/orvel2_plan.h"

#include <cstdint>

namespace orvel2 {

constexpr uint8_t kClassFlat = 0xFE;
constexpr uint8_t kClassWeakEdge = 0x81;
constexpr uint8_t kClassStrongEdge = 0x4D;

// Thumbnail rectangle: columns x0..x1-1, rows y0..y1.
struct CellRect {
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct EdgeLevels {
    int T3 = 0, T5 = 0;
    uint8_t tA = 0, tB = 0;
    uint32_t method = 0;
};

// Builds the gradient maps in `edge33` and `edge55` (2T bytes each, cleared by the
// caller), the levels, and the class map in place of edge33's byte form. `method` is
// replaced by 0x80000001 for pages of strong edges and dark text on light paper.
EdgeLevels GradientClasses(const uint8_t* thumbnail, uint8_t* edge33, uint8_t* edge55, const Geometry& g,
                           const CellRect& rc, const LevelList& B, int d, uint32_t method);

// The 5 x 5 isolated-cell rule of the class map: index (c1 << 4) | (b << 6) | (c2 << 2) | c3,
// c1..c3 being 0, 1 or 3 for no, one or more set cells in a group of eight neighbours
// and b the centre's bit. Non-zero where the centre turns flat.
uint8_t IsolatedCell(int index);

// Edge level from a byte-gradient histogram; `hist` is smoothed in place.
int EdgeLevel(uint32_t (&hist)[256], uint64_t N, uint64_t sum, bool spaced);

}  // namespace orvel2
