// Greatest common divisor, the line through two points and the point-in-triangle test.
#include "imagelib/utilkit/kit_geometry.h"

#include <cstdlib>

// Euclid's loop yields 0 only when both inputs are 0, which is how the line routine detects
// coincident points. Dividing by the divisor reduces the integer line a*x + b*y + c = 0 to lowest
// terms. The triangle test stands apart and needs only the signs of three cross products.
uint32_t ikGcd(uint32_t a, uint32_t b)
{
    while (b) {
        const uint32_t r = a % b;
        a = b, b = r;
    }
    return a;
}

void ikLineThroughPoints(int32_t x1, int32_t y1, int32_t x2, int32_t y2, BSCLine* line)
{
    const int64_t dy = int64_t(y1) - y2, dx = int64_t(x2) - x1;
    const uint32_t g = ikGcd(uint32_t(std::llabs(dy)), uint32_t(std::llabs(dx)));
    if (!g) {  // the same point twice: no direction to speak of
        *line = {0, 0, 0, 1};
        return;
    }
    const int64_t a = dy / int64_t(g), b = dx / int64_t(g);
    line->a = int32_t(a);
    line->b = int32_t(b);
    // Points (0, 0) and (4, 2) give dy = -2, dx = 4, g = 2, hence a = -1, b = 2, c = 0.
    line->c = int32_t(-a * x1 - b * y1);
    line->steep = std::llabs(a) >= std::llabs(b) ? 1 : 0;
}

int ikPointInTriangle(int32_t px, int32_t py, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      int32_t x3, int32_t y3)
{
    auto cross = [&](int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx, int64_t cy) {
        return (ax - px) * (cy - by) - (ay - py) * (cx - bx);  // (A - P) × (C - B)
    };
    const int64_t s[3] = {cross(x1, y1, x1, y1, x2, y2), cross(x2, y2, x2, y2, x3, y3),
                          cross(x3, y3, x3, y3, x1, y1)};
    bool positive = false, negative = false, zero = false;
    for (int64_t v : s) positive |= v > 0, negative |= v < 0, zero |= v == 0;
    // Mixed signs mean outside, whichever way the corners wind; otherwise a zero means on an edge.
    if (positive && negative) return 1;
    return zero ? 0 : -1;
}
