// The winner of the 360-bin vote histogram.
#pragma once
#include <cstdint>

// Writes the winning degree (-1 when no bin has votes) and returns its vote count.
int32_t AOPickAngle(const int32_t* histogram, int32_t* angle);
