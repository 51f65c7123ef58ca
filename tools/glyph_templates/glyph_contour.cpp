/*
 * Runs the orientation engine's contour extraction over a bitmap and keeps one outer contour, the
 * one with the largest bounding box, together with counts of components and holes.
 */
#include "tools/glyph_templates/glyph_contour.h"

#include "imagelib/orientation/contour_trace.h"

namespace glyphs {

bool TraceLargest(const Bitmap& bitmap, Traced& out)
{
    // Static so that the large buffers are allocated once; each call starts their counts at 0 and
    // overwrites them, so calls must not overlap.
    static std::vector<int32_t> points(2 * 400000);
    static std::vector<AOContour> outer(4000), inner(4000);
    std::vector<uint8_t> visited(kSide * kSide, 0);
    AOContourLists lists{{points.data(), 0, int32_t(points.size() / 2)},
                         {outer.data(), 0, int32_t(outer.size())},
                         {inner.data(), 0, int32_t(inner.size())}};
    AOExtractContours(bitmap.data(), visited.data(), lists);
    const AOContour* best = nullptr;
    for (int i = 0; i < lists.outer.count; ++i)
        if (!best || int64_t(outer[i].width) * outer[i].height > int64_t(best->width) * best->height)
            best = &outer[i];
    if (!best) return false;
    out.components = lists.outer.count;
    out.holes = 0;
    for (int i = 0; i < lists.inner.count; ++i) {
        const AOContour& c = inner[i];
        // A hole counts when its box lies within the best contour's box, edges included.
        out.holes += c.left >= best->left && c.right <= best->right && c.top >= best->top && c.bottom <= best->bottom;
    }
    out.points.resize(best->count);
    // Copied out because the next call reuses the buffer that best points into.
    for (int i = 0; i < best->count; ++i) out.points[i] = {best->points[2 * i], best->points[2 * i + 1]};
    return true;
}

}  // namespace glyphs
