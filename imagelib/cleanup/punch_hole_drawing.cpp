// Painting of detected punch holes (see punch_hole_drawing.h). Shapes come from the
// circle templates' point coordinates, so the painting matches what the searches scored.
#include "imagelib/cleanup/punch_hole_drawing.h"

namespace {

void paint(const PHRCanvas& c, int x, int y)
{
    if (x < 0 || y < 0 || x >= c.W || y >= c.H)
        return;
    uint8_t* p = c.rgb + (int64_t(y) * c.W + x) * 3;
    p[0] = uint8_t(phrClamp(c.red, 0, 255));
    p[1] = uint8_t(phrClamp(c.green, 0, 255));
    p[2] = uint8_t(phrClamp(c.blue, 0, 255));
}

void fill(const PHRCanvas& c, int left, int top, int right, int bottom)
{
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            paint(c, x, y);
}

// The set of a template entry, empty for a diameter outside the table.
const PHRPointSet* entrySet(const PHRCircleTemplate* table, int d, PHRSetKind kind)
{
    if (!table || d < kPhrMinDiameter || d > kPhrMaxDiameter)
        return nullptr;
    return &table[d].sets[kind];
}

// Paints the points of a set relative to (x, y), skipping those `skip` refuses.
template <class Skip>
void paintSet(const PHRPointSet* set, int x, int y, const PHRCanvas& c, Skip skip)
{
    if (!set)
        return;
    for (int32_t i = 0; i < set->count; ++i) {
        const int px = x + set->points[2 * i], py = y + set->points[2 * i + 1];
        if (!skip(px, py))
            paint(c, px, py);
    }
}

bool never(int, int) { return false; }

void markBox(const PHRBox& b, uint8_t* mask, int W, uint8_t set, uint8_t keep)
{
    for (int y = b.top; y <= b.bottom; ++y)
        for (int x = b.left; x <= b.right; ++x) {
            uint8_t& m = mask[int64_t(y) * W + x];
            m = uint8_t((m & keep) | set);
        }
}

}  // namespace

void phrSetMaskBit(const PHRBox& b, uint8_t bit, uint8_t* mask, int W)
{
    markBox(b, mask, W, bit, 0xFF);
}

void phrClearMaskBit(const PHRBox& b, uint8_t bit, uint8_t* mask, int W)
{
    markBox(b, mask, W, 0, uint8_t(~bit));
}

void phrDrawCircle(const PHRBox& b, const PHRCircleTemplate* table, const PHRCanvas& c)
{
    paintSet(entrySet(table, b.right - b.left + 1, kPhrRing), b.left, b.top, c, never);
}

void phrDrawRect(const PHRBox& b, const PHRCanvas& c)
{
    fill(c, b.left, b.top, b.right, b.top + 2);
    fill(c, b.left, b.bottom - 2, b.right, b.bottom);
    fill(c, b.left, b.top + 3, b.left + 2, b.bottom - 3);
    fill(c, b.right - 2, b.top + 3, b.right, b.bottom - 3);
}

void phrDrawEllipse(const PHRBox& b, const PHRCircleTemplate* table, const PHRCanvas& c)
{
    const int bw = b.right - b.left + 1, bh = b.bottom - b.top + 1;
    const bool horizontal = bw >= bh;
    const int d = horizontal ? bh : bw;
    const int a = (d + 1) >> 1;
    // Near cap by the box's top-left pixel, far cap by its bottom-right pixel.
    paintSet(entrySet(table, d, horizontal ? kPhrRingLeft : kPhrRingTop), b.left, b.top, c, never);
    paintSet(entrySet(table, d, horizontal ? kPhrRingRight : kPhrRingBottom), b.right, b.bottom, c, never);
    if (horizontal) {
        fill(c, b.left + a, b.top, b.right - a, b.top + 2);
        fill(c, b.left + a, b.bottom - 2, b.right - a, b.bottom);
    } else {
        fill(c, b.left, b.top + a, b.left + 2, b.bottom - a);
        fill(c, b.right - 2, b.top + a, b.right, b.bottom - a);
    }
}

void phrDrawDouble(const PHRBox& first, const PHRBox& second, const PHRCircleTemplate* table,
                   const PHRCanvas& c)
{
    // Inside a circle: within its radius of its centre, both doubled to stay integral.
    const auto inside = [](const PHRBox& o) {
        return [o](int x, int y) {
            const int d = o.right - o.left + 1;
            const int dx = 2 * (x - o.left) - (d - 1), dy = 2 * (y - o.top) - (d - 1);
            return dx * dx + dy * dy < d * d;
        };
    };
    paintSet(entrySet(table, first.right - first.left + 1, kPhrRing), first.left, first.top, c, inside(second));
    paintSet(entrySet(table, second.right - second.left + 1, kPhrRing), second.left, second.top, c, inside(first));
}

int phrBlendByte(int wa, int wb, int a, int b)
{
    const int total = wa + wb;
    return total == 0 ? a : (wa * b + wb * a) / total;
}
