// Region analysis of the second generation: connected text and blank components of
// the separated flat map, a threshold byte per text component from its gray
// histogram, and the region map the local-mean decision reads.
#pragma once
#include "imagelib/threshold/orvel2_plan.h"

#include <cstdint>

namespace orvel2 {

struct LabellingInput {
    uint8_t* flat = nullptr;        // plane 1: the separated map (framed in place first)
    const uint8_t* gray = nullptr;  // plane 2: gray level per flat cell
    uint8_t* scratch = nullptr;     // flat-sized scratch for the framing pass
    uint8_t* area = nullptr;        // the labelling structures' room
    uint64_t areaBytes = 0;
    uint64_t histograms = 0;        // NH: limit on text labels, and 256 NH bytes of histograms
};

// Writes the region map (stride TW). Returns false, writing nothing, when the labels
// run out of room; the caller then fills regions instead.
bool RegionAnalysis(const LabellingInput& in, const Geometry& g, uint8_t* region);

}  // namespace orvel2
