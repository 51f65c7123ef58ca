// Map operations on the second generation's half-resolution flat map and thumbnail
// class map: background separation, the white-cell pass before labelling, and the
// marking of flat cells next to edges.
#pragma once
#include "imagelib/threshold/orvel2_levels.h"
#include "imagelib/threshold/orvel2_plan.h"

#include <cstdint>

namespace orvel2 {

constexpr uint8_t kFlatBackground = 0x80;
constexpr uint8_t kFlatWhite = 0xFF;
constexpr uint8_t kFlatFlat = 0xFE;

// Turns plane 2 (the analysis's marked copy, cell (x, y) sampled from the thumbnail
// block at column m + 2x, row m + 2y) into the gray plane and writes the separated
// map into plane 1.
void BackgroundSeparation(uint8_t* plane2, uint8_t* plane1, const uint8_t* thumbnail, const Geometry& g,
                          const LevelList& A, const LevelList& B, uint8_t absBlack, uint8_t background);

// 1 where a white cell with this pattern of not-white neighbours turns flat.
uint8_t FlatMapPassTable(uint8_t pattern);

void FlatMapPass(uint8_t* map, uint8_t* scratch, uint64_t flatW, uint64_t flatH);

void MarkEdgeNeighbours(uint8_t* classMap, uint8_t* scratch, uint64_t TW, uint64_t TH);

}  // namespace orvel2
