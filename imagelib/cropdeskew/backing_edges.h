// Edge counters of the backing measurement, run on the 100-dpi backing sample with a
// trial difference. Both OR flags into a map the caller cleared and leave its first and
// last rows alone. Results: 1; -2 a null image or map, or a non-positive size or step.
#pragma once

#include <cstdint>

// 0x80 where the change down (and, with doAcross, across) three columns exceeds
// 2 (lumDiff + 1), with a wider look where it exceeds 2 (lumDiff - 4); with
// doBackingTest, 0x20 on the end columns where they stray from valueL / valueR.
int cdcGetEdges(int32_t doBackingTest, int32_t doAcross, const uint8_t* image, uint8_t* map, int32_t width,
                int32_t height, int32_t step, int32_t mapStep, int32_t lumDiff, int32_t valueL, int32_t valueR);

// 0x10 on inner pixels above chrDiff with at least 3 neighbours above it (the pixels
// above and below count as one), where the map holds no flag of 0xF0 yet.
int cdcGetEdgesChrominance(const uint8_t* chr, uint8_t* map, int32_t width, int32_t height, int32_t step,
                           int32_t mapStep, int32_t chrDiff);
