// Geometry and working-block plan of the second-generation engine: resolution class,
// the enlarged page with its margins, the thumbnail and the half-resolution flat map,
// and the one zero-filled block that holds all of them.
#pragma once
#include <cstdint>

namespace orvel2 {

struct ResolutionClass {
    uint32_t cell = 8;  // local-mean window, always 2m
    uint32_t m = 4;     // margin of replicated pixels on every side
    uint32_t r = 1;     // thumbnail reduction
};

ResolutionClass ResolutionClassOf(uint32_t xRes);

// All sizes in 64 bits: a page near the 32-bit limits must not wrap the plan.
struct Geometry {
    uint64_t pixel = 0, line = 0;  // the page as the caller gave it
    uint64_t m = 0, r = 1, cell = 8;
    uint64_t W = 0, H = 0;          // enlarged page
    uint64_t TW = 0, TH = 0;        // thumbnail with margins
    uint64_t flatW = 0, flatH = 0;  // flat map
    uint64_t F = 0;                 // one flat plane
    uint64_t T = 0;                 // room of one thumbnail-sized byte map
};

Geometry GeometryOf(uint64_t pixel, uint64_t line, const ResolutionClass& rc);

// The working memory the plan is checked against: 52,428,800 bytes (50 MiB). A page
// whose whole-page integral image would not fit in it is planned in strips.
uint64_t WorkingMemoryLimit();

// Offsets inside the block and whether the labelling structures fit.
struct BlockPlan {
    uint64_t size = 0;
    uint64_t region = 0, thumbnail = 0, edge33 = 0, grayOut = 0, longArea = 0, flat = 0;
    uint64_t labelHistograms = 0;  // NH: room for region histograms and limit on text labels
    bool strips = false;
};

// Sizes the block. A strip height below r (a very tall, narrow page) enlarges the
// strip room rather than leaving the local-mean loop without lines.
BlockPlan PlanBlock(const Geometry& g);

// Lines of one integral-image strip for `bytes` of room after pLong (a multiple of r,
// 0 when not even r lines fit).
uint64_t StripLines(const Geometry& g, uint64_t bytes);

// Bytes the labelling structures need for this flat map and NH histograms.
uint64_t LabellingBytes(const Geometry& g, uint64_t nh);

}  // namespace orvel2
