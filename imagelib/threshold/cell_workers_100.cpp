// Cell workers of one-pixel cells, for pages read without reduction (see cell_workers.h).
#include "imagelib/threshold/cell_workers.h"

#include "imagelib/threshold/cell_worker_decision.h"

namespace orvel {

int32_t ThresholdCell1Inner100(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                               int64_t cols, int64_t pixel, int32_t, ThresholdSet& set)
{
    // The size 1 is given twice: as template argument it picks the 5 x 5 kernel, as run-time value
    // it takes part in choosing the painted shape, so the two must agree.
    return DecideWorkerCell<1>({gamma, result, reduced, edge, cols, pixel}, 1, PageClass::mostlyStrong, kInner, set);
}

int32_t ThresholdCell30Inner100(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                int64_t cols, int64_t pixel, int32_t, ThresholdSet& set)
{
    // Class 30 gets the square only because the run-time size is 1; at size 2 the same class
    // paints the cross.
    return DecideWorkerCell<1>({gamma, result, reduced, edge, cols, pixel}, 1, PageClass::fewStrong, kInner, set);
}

int32_t ThresholdCell40Inner100(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                int64_t cols, int64_t pixel, int32_t, ThresholdSet& set)
{
    // Class 40 fails both tests for the square, so even a one-pixel cell paints the cross.
    return DecideWorkerCell<1>({gamma, result, reduced, edge, cols, pixel}, 1, PageClass::middling, kInner, set);
}

int32_t ThresholdCell1Border100(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                int64_t cols, int64_t pixel, int32_t, ThresholdSet& set, int32_t side)
{
    // BorderSide turns 0 into the left group and every other value into the right one, so 2 or -1
    // also counts as right.
    return DecideWorkerCell<1>({gamma, result, reduced, edge, cols, pixel}, 1, PageClass::mostlyStrong,
                               BorderSide(side), set);
}

}  // namespace orvel
