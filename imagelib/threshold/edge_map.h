// Edge map and page class of the dynamic-threshold engine.
#pragma once
#include <cstdint>

namespace orvel {

// Marks, on the darker side of every edge of the reduced image (cols x rows), the
// edge's strength: high nibble for edges against the cells to the left, low nibble
// against the cells above; 8 + 2 x strength (0..3). `edges` starts all zero. Only
// rows 2 and below and columns 1 and right are visited; the two-back neighbours are
// addressed linearly. Weak marks are left out where the bright side is above
// `whitePaper`: white paper as scanned, moved by the curve the reduction applied; where
// the curve moved it, a step of S or more keeps its mark.
constexpr uint8_t kWhitePaper = 191;
void BuildEdgeMap(const uint8_t* reduced, uint8_t* edges, int64_t cols, int64_t rows, int32_t S,
                  uint8_t whitePaper = kWhitePaper);

// 30 when strong cells are under a third of the marked ones, 1 when they are at least
// half, 40 between; 30 for maps of two rows or fewer.
int PageClassOf(const uint8_t* edges, int64_t cols, int64_t rows);

}  // namespace orvel
