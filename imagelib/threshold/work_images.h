// The working images that one dynamic-threshold run shares between its stages.
#pragma once
#include <cstdint>

namespace orvel {

struct WorkImages {
    const uint8_t* gamma = nullptr;    // full-resolution gray, pixel x line, stride pixel
    uint8_t* result = nullptr;         // 255 on entry; families write 0 for black
    const uint8_t* reduced = nullptr;  // one cell per N x N block, cols x rows (+1 spare row)
    const uint8_t* edges = nullptr;    // edge marks per cell, same geometry as reduced
    const uint8_t* shade = nullptr;    // 1 per flat cell that is tint behind marks; NULL: none
    const uint8_t* ground = nullptr;   // per flat cell of paper or tint: its group's mean level, else 0
    int64_t pixel = 0;
    int64_t line = 0;
    int64_t cols = 0;
    int64_t rows = 0;
};

// What the entry hands a threshold family besides the images.
struct FamilyArgs {
    int64_t level = 0;       // dark limit of flat cells, at most 128
    int pageClass = 30;      // 1, 30 or 40 (other values fold onto these)
    int flag = 0;            // negative: flat cells stay white
    bool skipCellPass = false;  // only the band passes paint
    int shadeContrast = 0;   // a shade cell paints pixels this much below its own level
    int64_t longestStem = 0;  // cells of the longest letter stem a class-30 page paints alone; 0: none
};

// Edge-map cell with a strength 2 or 3 mark in either direction.
constexpr uint8_t kStrongEdgeMask = 0x44;

}  // namespace orvel
