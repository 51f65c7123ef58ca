/*
 * Follows region borders in a mask by walking from pixel to pixel around the 8 neighbours, always
 * searching clockwise from the last position known to lie before the current pixel. Both entry
 * points go through WithTracer, which allocates the point list, resets the labels to 255 and frees
 * the list after the traces. A trace writes its label as it goes and notes each pixel it labelled,
 * so that a border that fails to close can be undone. The full scan relies on these labels to
 * avoid starting again on a border already traced.
 */
#include "imagelib/camera/camera_border_trace.h"

#include <cstring>

#include "imagelib/services/allocator.h"
#include "imagelib/services/result_codes.h"

namespace {

// Clockwise from E, rows growing downward.
constexpr int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};

// In `labels` 255 means not labelled. `points` holds, by step number, the index of a pixel that
// step labelled, or -1, and needs room for maxSteps + 10 entries.
struct Tracer {
    const uint8_t* mask;
    int32_t w, h;
    uint8_t* labels;
    int32_t* points;
    int32_t maxSteps;

    // Since outside reads give 0, a neighbour found to be 255 is inside the image and its index
    // into `labels` is valid.
    int Value(int32_t x, int32_t y) const { return x < 0 || y < 0 || x >= w || y >= h ? 0 : mask[int64_t(y) * w + x]; }

    // Direction from (cx, cy) to (bx, by), or -1 when it is no neighbour.
    static int Direction(int32_t cx, int32_t cy, int32_t bx, int32_t by)
    {
        for (int d = 0; d < 8; ++d)
            if (cx + kDx[d] == bx && cy + kDy[d] == by) return d;
        return -1;
    }

    // One trace with label `label`; true when the border closed in time.
    bool Run(int32_t sx, int32_t sy, uint8_t label, int32_t* pLength)
    {
        labels[int64_t(sy) * w + sx] = label;
        for (int32_t i = 1; i < maxSteps + 10; ++i) points[i] = -1;
        // First backtrack: the first neighbour, from N on clockwise, brighter than the one
        // before it; none leaves the start itself, and the trace is lost.
        int32_t bx = sx, by = sy;
        for (int k = 0; k < 8; ++k) {
            const int d = (6 + k) % 8, before = (d + 7) % 8;
            if (Value(sx + kDx[d], sy + kDy[d]) > Value(sx + kDx[before], sy + kDy[before])) {
                bx = sx + kDx[d], by = sy + kDy[d];
                break;
            }
        }
        int32_t cx = sx, cy = sy, steps = 0;
        bool closed = false;
        while (true) {
            ++steps;
            // Gives -1 when the backtrack is still the start itself, because no direction has a
            // zero offset.
            const int from = Direction(cx, cy, bx, by);
            if (from < 0) break;  // lost
            for (int k = 0; k < 8; ++k) {
                const int d = (from + k) % 8;
                const int32_t nx = cx + kDx[d], ny = cy + kDy[d];
                if (Value(nx, ny) != 255) continue;
                // The neighbour checked just before the hit becomes the new backtrack. It touches
                // the new pixel too: after a step E the backtrack is the old NE, which lies N of
                // the new position.
                const int back = (d + 7) % 8;
                bx = cx + kDx[back], by = cy + kDy[back];
                uint8_t& l = labels[int64_t(ny) * w + nx];
                // Only pixels not labelled before are noted, so undoing this trace cannot erase
                // the label of another one.
                if (l == 255) {
                    l = label;
                    points[steps] = int32_t(int64_t(ny) * w + nx);
                }
                cx = nx, cy = ny;
                break;
            }
            if (cx == sx && cy == sy) {
                closed = true;
                break;
            }
            if (steps >= maxSteps) break;
        }
        *pLength = steps;
        // A border that closes exactly on step maxSteps is still rejected and its labels are taken
        // back.
        if (closed && steps < maxSteps) return true;
        for (int32_t i = 1; i <= steps; ++i)
            if (points[i] >= 0) labels[points[i]] = 255;
        labels[int64_t(sy) * w + sx] = 255;
        return false;
    }
};

// Runs `body` with a tracer over fresh labels and a point list of its own.
template <class Body>
int32_t WithTracer(const uint8_t* mask, int32_t width, int32_t height, uint8_t* labels, Body body)
{
    // An image of 640 x 480 allows 12 * 1120 = 13440 steps.
    const int32_t maxSteps = 12 * (width + height);
    const uint64_t bytes = (uint64_t(maxSteps) + 10) * sizeof(int32_t);
    int32_t* points = static_cast<int32_t*>(AllocateMemory(nullptr, bytes, kAllocZeroFill));
    // Returns before the labels are reset, so on this failure the caller's buffers are unchanged.
    if (!points) return SS_LOWMEMORY;
    std::memset(labels, 255, uint64_t(width) * height);
    Tracer t{mask, width, height, labels, points, maxSteps};
    body(t);
    FreeMemory(points);
    return 0;
}

}  // namespace

int32_t CDFCTraceBorder(const uint8_t* mask, int32_t width, int32_t height, int32_t x, int32_t y, uint8_t* labels,
                        int32_t* pCount, int32_t* pLength)
{
    // *pCount is added to, not set, so the caller gives it its starting value. A start outside the
    // image leaves *pLength unwritten.
    return WithTracer(mask, width, height, labels, [&](Tracer& t) {
        if (x >= 0 && y >= 0 && x < width && y < height && t.Run(x, y, 1, pLength)) ++*pCount;
    });
}

int32_t CDFCTraceAllBorders(const uint8_t* mask, int32_t width, int32_t height, int32_t, int32_t, uint8_t* labels,
                            int32_t* pCount, int32_t* pLength)
{
    return WithTracer(mask, width, height, labels, [&](Tracer& t) {
        uint8_t next = 1;
        // The test block reaches x + 4, so x ends at width - 5 and narrower images have no
        // candidate.
        for (int32_t y = 0; width > 4 && y < height; ++y)
            for (int32_t x = 0; x <= width - 5; ++x) {
                const int64_t at = int64_t(y) * width + x + 1;
                // A candidate is an outside pixel followed by an unlabelled region pixel. With
                // *pCount starting at 0, the last label given is 254, which keeps 255 free for
                // unlabelled.
                if (t.Value(x, y) != 0 || mask[at] != 255 || labels[at] != 255 || *pCount > 253) continue;
                bool solid = true;
                // Checks columns x + 2 to x + 4 in rows y to y + 2. Rows below the image read as
                // 0, so the last two rows start no trace.
                for (int32_t dy = 0; dy < 3 && solid; ++dy)
                    for (int32_t dx = 2; dx <= 4 && solid; ++dx) solid = t.Value(x + dx, y + dy) == 255;
                if (!solid) continue;
                std::memset(t.points, 0, (uint64_t(t.maxSteps) + 10) * sizeof(int32_t));
                t.points[0] = int32_t(at);
                // The label advances only after a closed border; a failed trace has removed its
                // labels, so the number can be used again.
                if (t.Run(x + 1, y, next, pLength)) ++*pCount, ++next;
            }
    });
}
