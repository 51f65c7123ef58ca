// The decision of one edge cell, shared by the families' cell passes and the cell
// workers that decide a single cell: inlined, so a pass compiled for one cell size
// keeps its fixed loop bounds.
#pragma once
#include <cstdint>

#include "imagelib/threshold/block_threshold.h"
#include "imagelib/threshold/cell_paint.h"
#include "imagelib/threshold/work_images.h"

namespace orvel {

// One cell of a family: its first pixel in the gray and the result image (row stride
// `pixel`), and its place in the reduced image and the edge map (row stride `cols`).
struct CellAt {
    const uint8_t* gamma;
    uint8_t* result;
    const uint8_t* reduced;
    const uint8_t* edge;
    int64_t cols;
    int64_t pixel;
};

using CellKernel = int (*)(const uint8_t*, const uint8_t*, int64_t, int64_t, ThresholdSet&);

// Paints every level the decision finds.
struct PaintsAnyLevel {
    bool operator()(uint8_t) const { return true; }
};

// A strong cell paints the cross at the five-point mean; a weak one, when
// `callsKernel()` lets it, runs the kernel and paints the square or the cross at the
// level found, where `paints(level)` lets it. Leaves the level in `set`. Returns 0 when
// the neighbourhood passed the weak cell over, 1 otherwise. kN 0: the cell size `n` is
// only known at run time.
template <int kN, CellKernel kKernel, typename CallsKernelFn, typename PaintsFn = PaintsAnyLevel>
inline int DecideEdgeCell(const CellAt& c, int n, bool square, CallsKernelFn callsKernel, ThresholdSet& set,
                          PaintsFn paints = {})
{
    const int size = kN > 0 ? kN : n;
    if (*c.edge & kStrongEdgeMask) {
        const uint8_t mean = static_cast<uint8_t>(FivePointMean(c.reduced, c.cols));
        set = {mean, mean, mean, mean, mean};
        PaintCross(c.gamma, c.result, c.pixel, size, mean);
        return 1;
    }
    if (!callsKernel())
        return 0;
    if (!kKernel(c.gamma, c.reduced, c.cols, c.pixel, set) || !paints(set.centre))
        return 1;
    if (square)
        PaintSquare(c.gamma, c.result, c.pixel, size, set.centre);
    else
        PaintCross(c.gamma, c.result, c.pixel, size, set.centre);
    return 1;
}

}  // namespace orvel
