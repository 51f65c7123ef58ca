// Direction map of a black-and-white character mask: each ink pixel whose longest run
// is clearly vertical, horizontal, rising or falling gets that direction's code.
#pragma once
#include <cstdint>

constexpr uint8_t kDirVertical = 30, kDirHorizontal = 60, kDirRising = 90, kDirFalling = 120;

// mask: 255 for ink; mask and map are height rows of stride bytes, width of them used.
// Pixels of the border rows and columns and pixels with no dominant run keep their map
// value. Nothing is written when the work planes cannot be allocated.
void StrokeAnalysis(const uint8_t* mask, uint8_t* map, int32_t width, int32_t height, int32_t stride);
