// A 300-dpi page of CJK characters rendered from a system CJK font with ImageMagick,
// with each character's box and ink pixels as a region, in four quarter turns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imagelib/orientation/cjk_orientation_entry.h"

namespace cjkbench {

struct CjkPage {
    int width = 0, height = 0;
    std::vector<uint8_t> gray;
    std::vector<std::vector<int32_t>> points;
    std::vector<AOCharRegion> regions;

    AOCharRegionList List();
    // Turned clockwise by `quarters` quarter turns, regions with it.
    CjkPage Turned(int quarters) const;
    bool WritePgm(const std::string& path) const;
};

// Empty (width 0) when convert or a CJK font is missing.
const CjkPage& UprightPage();

}  // namespace cjkbench
