// Cell workers (see cell_workers.h): the families' own edge-cell decision on one cell,
// with the neighbourhood taken on the spot.
#include "imagelib/threshold/cell_workers.h"

#include "imagelib/threshold/cell_decision.h"
#include "imagelib/threshold/cell_neighbourhood.h"
#include "imagelib/threshold/cell_paint_sets.h"

namespace orvel {
namespace {

template <int kN, CellKernel kKernel>
int32_t DecideOne(const CellAt& c, PageClass cls, CellSide side, ThresholdSet& set)
{
    return DecideEdgeCell<kN, kKernel>(c, kN, cls == PageClass::mostlyStrong,
                                       [&] { return CallsKernelAt(c.edge, cls, side, c.cols); }, set);
}

// Class 40 on an inner cell of kN x kN pixels (one pixel: the 5 x 5 kernel).
template <int kN>
int32_t Class40Inner(const CellAt& c, ThresholdSet& set)
{
    return DecideOne<kN, kN == 1 ? ComputeBlockThreshold5x5 : ComputeBlockThreshold>(c, PageClass::middling, kInner,
                                                                                      set);
}

// The 39 cells of the 7 x 7 block ThresholdCellAny200 walks: the rows one above and
// one below only from one column left to one right, the row three above without the
// cell one right, never the centre.
bool AnyWalks(int dy, int dx)
{
    if (dy == 0 && dx == 0)
        return false;
    if (dy == -1 || dy == 1)
        return dx >= -1 && dx <= 1;
    return !(dy == -3 && dx == 1);
}

}  // namespace

int32_t ThresholdCell40Inner200(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                int64_t cols, int64_t pixel, int32_t, ThresholdSet& set)
{
    return Class40Inner<2>({gamma, result, reduced, edge, cols, pixel}, set);
}

int32_t ThresholdCell40Inner300(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                int64_t cols, int64_t pixel, int32_t, ThresholdSet& set)
{
    return Class40Inner<3>({gamma, result, reduced, edge, cols, pixel}, set);
}

int32_t ThresholdCell40Inner600(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                int64_t cols, int64_t pixel, int32_t, ThresholdSet& set)
{
    return Class40Inner<4>({gamma, result, reduced, edge, cols, pixel}, set);
}

int32_t ThresholdCell40Inner100(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                int64_t cols, int64_t pixel, int32_t, ThresholdSet& set)
{
    return Class40Inner<1>({gamma, result, reduced, edge, cols, pixel}, set);
}

int32_t ThresholdCell1Border100(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                int64_t cols, int64_t pixel, int32_t, ThresholdSet& set, int32_t side)
{
    return DecideOne<1, ComputeBlockThreshold5x5>({gamma, result, reduced, edge, cols, pixel},
                                                  PageClass::mostlyStrong, side == 0 ? kLeftBorder : kRightBorder,
                                                  set);
}

int32_t StrongCellCross200(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t*,
                           int64_t cols, int64_t pixel, int32_t, ThresholdSet& set)
{
    const uint8_t mean = static_cast<uint8_t>(FivePointMean(reduced, cols));
    set = {mean, mean, mean, mean, mean};
    PaintCellCross2x2(gamma, result, pixel, set);
    return 1;
}

int32_t ThresholdCellAny200(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                            int64_t cols, int64_t pixel, int32_t, ThresholdSet& set)
{
    bool marked = edge[-3 * cols + 1] != 0;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            if (AnyWalks(dy, dx))
                marked |= edge[dy * cols + dx] != 0;
    if (marked && ComputeBlockThreshold(gamma, reduced, cols, pixel, set))
        PaintCellCross2x2(gamma, result, pixel, set);
    return 0;
}

}  // namespace orvel
