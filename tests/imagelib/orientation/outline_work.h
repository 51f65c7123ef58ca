// Work space of the glyph preparation, sized exactly as the engine sizes it.
#pragma once
#include <vector>

#include "imagelib/orientation/glyph_outline.h"

struct OutlineWork {
    std::vector<int32_t> tx = std::vector<int32_t>(kCPRMaxContourPoints);
    std::vector<int32_t> ty = std::vector<int32_t>(kCPRMaxContourPoints);
    std::vector<int32_t> ox = std::vector<int32_t>(kCPRMaxOutlinePoints);
    std::vector<int32_t> oy = std::vector<int32_t>(kCPRMaxOutlinePoints);
    CPRWork Get() { return {tx.data(), ty.data(), ox.data(), oy.data()}; }
};
