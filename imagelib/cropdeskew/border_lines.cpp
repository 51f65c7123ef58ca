/*
 * Rotates integer border points into real-valued lines of the deskewed frame, shifts their rows to
 * the strip's own count, and converts a target line back into a whole number of steps.
 */
#include "imagelib/cropdeskew/border_lines.h"

#include <cmath>
#include <initializer_list>

BorderLines cdcBorderLinesOf(const CroppingInfo& p, double angle)
{
    const double s = std::sin(-angle * 0.01745329), c = std::cos(-angle * 0.01745329);
    return {p.nBorderPos_T_Y * c - p.nBorderPos_T_X * s, p.nBorderPos_L_Y * s + p.nBorderPos_L_X * c,
            p.nBorderPos_R_Y * s + p.nBorderPos_R_X * c, p.nBorderPos_B_Y * c - p.nBorderPos_B_X * s};
}

CroppingInfo cdcRowsFromStripStart(CroppingInfo p, int32_t carried)
{
    for (int32_t* y : {&p.nBorderPos_T_Y, &p.nBorderPos_L_Y, &p.nBorderPos_R_Y, &p.nBorderPos_B_Y}) *y -= carried;
    return p;
}

int32_t cdcStepOnto(double line, double target, double perStep, double inward)
{
    const int32_t n = int32_t(std::lround((target - line) / perStep));
    // Target 10.5 becomes floor(11.0) = 11 for inward 1 and -floor(-10.0) = 10 for inward -1.
    const int32_t to = int32_t(inward * std::floor(inward * target + 0.5));
    for (const int32_t d : {0, -1, 1})
        if (std::lround(line + (n + d) * perStep) == to) return n + d;
    return n;
}
