// Region thresholds by flood fill: every connected region of the flat map gets one
// threshold byte, written into the thumbnail-sized region map.
#pragma once
#include "imagelib/threshold/orvel2_levels.h"
#include "imagelib/threshold/orvel2_region_fill.h"

#include <cstdint>

namespace orvel2 {

// Threshold byte of one filled region from its statistics (fill value e, absLevel =
// min(B[0], 128)); `pageCells` is TW x TH. Returns the byte to repaint the region
// with, or e when it stays as filled.
uint8_t RegionThreshold(const RegionStats& st, uint8_t e, int absLevel, uint64_t pageCells);

// `maps.flat` and `maps.gray` are the flat planes, `maps.scratch` a flat-sized scratch
// map, `maps.classMap` the class map; `region` (stride TW) receives 2 x 2 cells per
// flat cell. Returns 0, or -4001 when the fill stack cannot grow.
int FlatColor(const FlatMaps& maps, uint8_t* region, uint8_t background, const FlatRect& rect, int64_t TH,
              const LevelList& B);

}  // namespace orvel2
