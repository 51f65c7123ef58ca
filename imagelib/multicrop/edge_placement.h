// Small choices of the edge placement.
#pragma once
#include <cstdint>

// The middle of three distances when all lie within tol of each other; otherwise, the
// smallest set aside, the smaller of the other two when they agree, else the larger.
int32_t MCDPickOfThree(int32_t a, int32_t b, int32_t c, int32_t tol);
// The largest of a, b, c for mode 1, else the smallest.
int32_t MCDExtremeOfThree(int32_t a, int32_t b, int32_t c, int32_t ignored, int32_t mode);
