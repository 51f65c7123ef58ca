// Cell workers of 2 x 2 pixel cells (see cell_workers.h).
#include "imagelib/threshold/cell_workers.h"

#include "imagelib/threshold/cell_paint_sets.h"
#include "imagelib/threshold/cell_worker_decision.h"

namespace orvel {
namespace {

// The 39 cells of the 7 x 7 block ThresholdCellAny200 walks: the rows one above and
// one below only from one column left to one right, the row three above without the
// cell one right, never the centre.
bool AnyWalks(int dy, int dx)
{
    // The cell's own mark stays out of the decision: a marked cell in unmarked surroundings does
    // not run the kernel.
    if (dy == 0 && dx == 0)
        return false;
    // These two rows give 3 cells each instead of 7. With 6 in row -3, 6 in row 0 and 7 each in
    // rows -2, 2 and 3 the walk comes to 39.
    if (dy == -1 || dy == 1)
        return dx >= -1 && dx <= 1;
    // ThresholdCellAny200 reads this one cell before its loop, so 40 cells count in all.
    return !(dy == -3 && dx == 1);
}

}  // namespace

int32_t ThresholdCell1Inner200(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                               int64_t cols, int64_t pixel, int32_t, ThresholdSet& set)
{
    // The square covers rows and columns -2 to 3 from the cell's first pixel, 36 pixels; the cross
    // of the same size covers 20, without the corner cells.
    return DecideWorkerCell<2>({gamma, result, reduced, edge, cols, pixel}, 2, PageClass::mostlyStrong, kInner, set);
}

int32_t ThresholdCell1Border200(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                int64_t cols, int64_t pixel, int32_t, ThresholdSet& set, int32_t side)
{
    // From column 0 the offsets three rows up and to the left run back past the start of the row:
    // with cols = 100, cell 300 plus -303 gives index -3, before the map. Side 0 leaves these
    // three out.
    return DecideWorkerCell<2>({gamma, result, reduced, edge, cols, pixel}, 2, PageClass::mostlyStrong,
                               BorderSide(side), set);
}

int32_t ThresholdCell30Inner200(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                int64_t cols, int64_t pixel, int32_t, ThresholdSet& set)
{
    // Size 2 fails the one-pixel test, so class 30 paints the cross here and takes the 6 x 6
    // kernel.
    return DecideWorkerCell<2>({gamma, result, reduced, edge, cols, pixel}, 2, PageClass::fewStrong, kInner, set);
}

int32_t ThresholdCell30Border200(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                 int64_t cols, int64_t pixel, int32_t, ThresholdSet& set, int32_t side)
{
    // On the right the risk is the far end: in a map of 10 rows of 100 cells, cell 699 plus 303
    // gives index 1002, past the last cell 999. Any side but 0 leaves those three out.
    return DecideWorkerCell<2>({gamma, result, reduced, edge, cols, pixel}, 2, PageClass::fewStrong,
                               BorderSide(side), set);
}

int32_t ThresholdCell40Inner200(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                int64_t cols, int64_t pixel, int32_t, ThresholdSet& set)
{
    return DecideWorkerCell<2>({gamma, result, reduced, edge, cols, pixel}, 2, PageClass::middling, kInner, set);
}

int32_t ThresholdCell40Border200(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                 int64_t cols, int64_t pixel, int32_t, ThresholdSet& set, int32_t side)
{
    return DecideWorkerCell<2>({gamma, result, reduced, edge, cols, pixel}, 2, PageClass::middling,
                               BorderSide(side), set);
}

int32_t StrongCellCross200(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t*,
                           int64_t cols, int64_t pixel, int32_t, ThresholdSet& set)
{
    const uint8_t mean = static_cast<uint8_t>(FivePointMean(reduced, cols));
    // With the mean in all five bytes, painting arm by arm gives one uniform cross: at a mean of
    // 120 a pixel of 120 turns black and one of 121 keeps its value.
    set = {mean, mean, mean, mean, mean};
    PaintCellCross2x2(gamma, result, pixel, set);
    return 1;
}

int32_t ThresholdCellAny200(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                            int64_t cols, int64_t pixel, int32_t, ThresholdSet& set)
{
    bool marked = edge[-3 * cols + 1] != 0;
    // The loop does not stop at the first mark, so the corners of the 7 x 7 block are read on
    // every call and must lie inside the map.
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            if (AnyWalks(dy, dx))
                marked |= edge[dy * cols + dx] != 0;
    // Without a mark the kernel is not called and set keeps what the caller put there; when the
    // kernel returns false nothing is painted.
    if (marked && ComputeBlockThreshold(gamma, reduced, cols, pixel, set))
        PaintCellCross2x2(gamma, result, pixel, set);
    // The same 0 comes back whether or not the cell was painted, so the result does not tell the
    // two apart.
    return 0;
}

}  // namespace orvel
