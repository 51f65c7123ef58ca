// How a projection along an angle bins the pixels of a rectangle: the two directions an
// angle stands for, each family's profile length and spread, and its shift table. Shared
// by the plain projection and the form-line projection that also counts edges.
#pragma once

#include <cstdint>

struct ZRProjBinning {
    int32_t length;
    int32_t extra;
    int32_t top;        // the shift of the first row or column
    int32_t step;       // per row or column in 1/100000
    bool descending;    // shifts count down from top
};

struct ZRProjDirections {
    int32_t a, b;  // the steep direction (part A), the flat one (part B)
};

ZRProjDirections zrProjDirections(int32_t angle);
// Part A: one bin per column, shifted per row; part B: one bin per row, shifted per column.
ZRProjBinning zrProjBinningA(int32_t theta, int32_t w, int32_t h);
ZRProjBinning zrProjBinningB(int32_t theta, int32_t w, int32_t h);
void zrProjFillShifts(int32_t* shifts, int32_t count, const ZRProjBinning& part);
