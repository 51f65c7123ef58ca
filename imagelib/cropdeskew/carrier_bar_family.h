// The constants and tables that tell the type 5 bar pattern from the type 1 and 2 one.
#pragma once

#include <cstdint>

constexpr int kBarCells = 68;  // 1/8-inch cells along the pattern

struct BarCell {
    int32_t cell, row, weight;
};

struct BarFamily {
    double windowDepth;   // inches below the top line
    int32_t barOffset;    // bar threshold over the window mean
    double rowDepth[2];   // inches
    int32_t pairLeft;     // the two columns averaged for a sample, from x
    int32_t pairRight;
    int32_t minX;
    int8_t templ[2][kBarCells];
    const BarCell* bars;
    int32_t barCount;
    bool looseAcceptance;  // S > 7 and Q > best, or S > 9 and Q >= best - 6
    bool invertWhenStored;
    bool edgeSnap;
};

// Type 5, then the shared table of types 1 and 2 (the rules differ by a few values).
const BarFamily& cdcsBarFamilyT5();
const BarFamily& cdcsBarFamilyT1T2();
