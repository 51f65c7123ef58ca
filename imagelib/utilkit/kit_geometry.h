// Integer geometry helpers of the kit.
#pragma once

#include <cstdint>

// Integer line a·x + b·y + c = 0; steep when |a| >= |b|.
struct BSCLine {
    int32_t a, b, c;
    uint8_t steep;
};

uint32_t ikGcd(uint32_t a, uint32_t b);
// (a, b) is the normal pointing right of the way from the first point to the second.
// Two equal points give the empty line a = b = c = 0 (steep 1).
void ikLineThroughPoints(int32_t x1, int32_t y1, int32_t x2, int32_t y2, BSCLine* line);
// -1 strictly inside, 0 on an edge or corner (or degenerate), 1 outside.
int ikPointInTriangle(int32_t px, int32_t py, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      int32_t x3, int32_t y3);
