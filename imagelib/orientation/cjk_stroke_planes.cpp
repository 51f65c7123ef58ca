/*
 * Derives per-pixel edge marks and ink-run lengths from a region's image. AOMakePlaneSet only lays
 * pointers over the caller's buffer, and AOFillStrokePlanes then fills all planes in one
 * row-by-row pass. That scan order matters, since run lengths are copied from neighbours already
 * visited.
 */
#include "imagelib/orientation/cjk_stroke_planes.h"

#include <algorithm>
#include <cstring>

AOPlaneSet AOMakePlaneSet(const uint8_t* image, uint8_t* buffer, int cols, int rows, int stride)
{
    AOPlaneSet set{};
    for (int p = 0; p < kAOStrokePlaneCount; ++p) set.plane[p] = buffer + size_t(p) * size_t(rows) * size_t(stride);
    set.image = image;
    set.cols = cols;
    set.rows = rows;
    set.stride = stride;
    return set;
}

namespace {

struct Direction {
    int plane, dr, dc;
};

// Marks: the neighbour each mark plane looks at.
constexpr Direction kMarks[] = {
    {kMarkLeft, 0, -1}, {kMarkTop, -1, 0}, {kMarkBottom, 1, 0}, {kMarkLowerLeft, 1, -1}, {kMarkUpperLeft, -1, -1},
};

// Runs: the already-visited neighbour whose value a run can reuse, and the run's axis.
constexpr Direction kRuns[] = {
    {kRunHorz, 0, -1}, {kRunVert, -1, 0}, {kRunRise, -1, 1}, {kRunFall, -1, -1},
};

// The pixel itself is not counted, so each pixel in a row of 7 gets 6. The cap keeps the result
// within a byte.
int CountRun(const AOPlaneSet& s, int r, int c, int dr, int dc)
{
    int count = 0;
    bool forward = true, backward = true;
    for (int step = 1; step <= s.stride && (forward || backward); ++step) {
        if (forward) {
            if (s.Ink(r + dr * step, c + dc * step)) ++count;
            else forward = false;
        }
        if (backward) {
            if (s.Ink(r - dr * step, c - dc * step)) ++count;
            else backward = false;
        }
    }
    return std::min(count, 255);
}

}  // namespace

void AOFillStrokePlanes(const AOPlaneSet& s)
{
    // The pass writes run lengths only at ink pixels, so background must be zeroed first or the
    // reuse below would read stale values.
    for (int p = kRunHorz; p <= kRunFall; ++p)
        std::memset(s.plane[p], 0, size_t(s.rows) * size_t(s.stride));
    for (int r = 0; r < s.rows; ++r) {
        for (int c = 0; c < s.cols; ++c) {
            const uint8_t notPixel = uint8_t(~s.image[r * s.stride + c]);
            for (const Direction& m : kMarks) {
                const int nr = std::clamp(r + m.dr, 0, s.rows - 1), nc = std::clamp(c + m.dc, 0, s.cols - 1);
                // Ink is 0, so a mark of 255 needs ink here and 255 in the neighbour. At the left
                // border kMarkLeft compares the pixel with itself and gives 0.
                s.At(m.plane, r, c) = notPixel & s.image[nr * s.stride + nc];
            }
            if (!s.Ink(r, c)) continue;
            for (const Direction& d : kRuns) {
                // An ink neighbour has counted this pixel, so it is never 0. In a run of 4 the
                // first pixel counts 3 and the others copy it.
                const uint8_t reuse = s.Get(d.plane, r + d.dr, c + d.dc);
                s.At(d.plane, r, c) = reuse ? reuse : uint8_t(CountRun(s, r, c, d.dr, d.dc));
            }
        }
    }
}
