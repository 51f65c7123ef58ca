// Cell workers of 3 x 3 pixel cells (see cell_workers.h).
#include "imagelib/threshold/cell_workers.h"

#include "imagelib/threshold/cell_worker_decision.h"

namespace orvel {

int32_t ThresholdCell1Inner300(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                               int64_t cols, int64_t pixel, int32_t, ThresholdSet& set)
{
    // The square of 3 x 3 cells covers rows and columns -3 to 5 from the cell's first pixel, 81
    // pixels that the caller must keep inside the image.
    return DecideWorkerCell<3>({gamma, result, reduced, edge, cols, pixel}, 3, PageClass::mostlyStrong, kInner, set);
}

int32_t ThresholdCell1Border300(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                int64_t cols, int64_t pixel, int32_t, ThresholdSet& set, int32_t side)
{
    // The side changes only which neighbours are examined; kernel and painted shape are those of
    // the inner worker of this class.
    return DecideWorkerCell<3>({gamma, result, reduced, edge, cols, pixel}, 3, PageClass::mostlyStrong,
                               BorderSide(side), set);
}

int32_t ThresholdCell30Inner300(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                int64_t cols, int64_t pixel, int32_t, ThresholdSet& set)
{
    // At size 3 class 30 paints the cross: five cells of 9 pixels, 45 in all.
    return DecideWorkerCell<3>({gamma, result, reduced, edge, cols, pixel}, 3, PageClass::fewStrong, kInner, set);
}

int32_t ThresholdCell30Border300(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                 int64_t cols, int64_t pixel, int32_t, ThresholdSet& set, int32_t side)
{
    // A mark that lies only among the three neighbours left out for this side does not lead to the
    // kernel.
    return DecideWorkerCell<3>({gamma, result, reduced, edge, cols, pixel}, 3, PageClass::fewStrong,
                               BorderSide(side), set);
}

int32_t ThresholdCell40Inner300(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                int64_t cols, int64_t pixel, int32_t, ThresholdSet& set)
{
    // The neighbourhood is worked out anew inside the test from class, side and cols, so a caller
    // has nothing to prepare before the first cell.
    return DecideWorkerCell<3>({gamma, result, reduced, edge, cols, pixel}, 3, PageClass::middling, kInner, set);
}

int32_t ThresholdCell40Border300(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                 int64_t cols, int64_t pixel, int32_t, ThresholdSet& set, int32_t side)
{
    // The side must follow the cell's place in its row: passing 1 for a cell in column 0 would
    // keep the offsets that run back past the row's start.
    return DecideWorkerCell<3>({gamma, result, reduced, edge, cols, pixel}, 3, PageClass::middling,
                               BorderSide(side), set);
}

}  // namespace orvel
