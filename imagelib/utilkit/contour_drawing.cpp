// A picture of a contour set: its contours painted into an RGB image.
#include "imagelib/utilkit/contour_nesting.h"

namespace {

void PaintRecords(uint8_t* rgb, int64_t width, int64_t height, const SCContour* records,
                  int64_t count, const uint8_t colour[3])
{
    auto paint = [&](const SCPoint& p, uint8_t c0, uint8_t c1, uint8_t c2) {
        if (p.x < 0 || p.x >= width || p.y < 0 || p.y >= height) return;
        uint8_t* px = rgb + (int64_t(p.y) * width + p.x) * 3;
        px[0] = c0, px[1] = c1, px[2] = c2;
    };
    for (int64_t i = 0; i < count; ++i) {
        const SCContour& r = records[i];
        for (int64_t k = 0; k < r.count; ++k) paint(r.points[k], colour[0], colour[1], colour[2]);
        // The first point tells how many contours the nesting pass found inside.
        if (r.count > 0)
            paint(r.points[0], uint8_t(r.outerChildCount), uint8_t(r.innerChildCount), 255);
    }
}

}  // namespace

void scDrawContours(uint8_t* rgb, int64_t width, int64_t height, const SCContourSet* set,
                    uint8_t outer0, uint8_t outer1, uint8_t outer2, uint8_t inner0,
                    uint8_t inner1, uint8_t inner2)
{
    const uint8_t inner[3] = {inner0, inner1, inner2};
    const uint8_t outer[3] = {outer0, outer1, outer2};
    // Outer contours go last so that they win where both kinds share a pixel.
    if (inner0 | inner1 | inner2) PaintRecords(rgb, width, height, set->inner, set->innerCount, inner);
    if (outer0 | outer1 | outer2) PaintRecords(rgb, width, height, set->outer, set->outerCount, outer);
}
