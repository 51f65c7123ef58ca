// Two-level mark of the detection image: document 255, black background 0, and the
// closing of small gaps in it.
#pragma once
#include <cstdint>

constexpr int32_t kMcdNoBackground = 1;

// Marks every source pixel above the background threshold at (x + 1, y + 1) of the
// (w + 2) x (h + 2) mark, which the caller cleared. kMcdNoBackground when no black
// background level could be found (mark untouched).
int32_t MCDMarkBackground(const uint8_t* source, uint64_t w, uint64_t h, uint8_t* mark,
                          int32_t mark_flag);

// The estimated background level, or -1 when there is none (exposed for tests).
double McdBackgroundLevel(const uint8_t* source, uint64_t w, uint64_t h);

int32_t MCDDilation(const uint8_t* source, uint64_t width, uint64_t height, uint8_t* destination);
int32_t MCDErosion(const uint8_t* source, uint64_t width, uint64_t height, uint8_t* destination);
