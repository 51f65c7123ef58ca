// The decision every cell worker makes: the families' own edge-cell decision on one
// cell, with the neighbourhood taken on the spot instead of from a prepared list.
#pragma once
#include <cstdint>

#include "imagelib/threshold/block_threshold.h"
#include "imagelib/threshold/cell_decision.h"
#include "imagelib/threshold/cell_neighbourhood.h"

namespace orvel {

// The border group a worker's side argument leaves out: 0 the left cells, else the right.
inline CellSide BorderSide(int32_t side)
{
    return side == 0 ? kLeftBorder : kRightBorder;
}

// A cell of kN x kN pixels (kN 0: `n` x `n`, known at run time) of page class `cls`.
// Class 1 paints the square after the kernel, and so does class 30 on one-pixel cells,
// which take the 5 x 5 kernel; everything else paints the cross.
template <int kN>
int32_t DecideWorkerCell(const CellAt& c, int n, PageClass cls, CellSide side, ThresholdSet& set)
{
    constexpr CellKernel kernel = kN == 1 ? ComputeBlockThreshold5x5 : ComputeBlockThreshold;
    const bool square = cls == PageClass::mostlyStrong || (n == 1 && cls == PageClass::fewStrong);
    return DecideEdgeCell<kN, kernel>(c, n, square, [&] { return CallsKernelAt(c.edge, cls, side, c.cols); }, set);
}

}  // namespace orvel
