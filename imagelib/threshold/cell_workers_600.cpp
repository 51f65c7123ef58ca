// Cell workers of 4 x 4 pixel cells (see cell_workers.h).
#include "imagelib/threshold/cell_workers.h"

#include "imagelib/threshold/cell_worker_decision.h"

namespace orvel {

int32_t ThresholdCell1Inner600(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                               int64_t cols, int64_t pixel, int32_t, ThresholdSet& set)
{
    // The square reaches from 4 pixels before the cell's first pixel to 7 after it, in rows and in
    // columns, 144 pixels in all.
    return DecideWorkerCell<4>({gamma, result, reduced, edge, cols, pixel}, 4, PageClass::mostlyStrong, kInner, set);
}

int32_t ThresholdCell1Border600(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                int64_t cols, int64_t pixel, int32_t, ThresholdSet& set, int32_t side)
{
    // The neighbourhood test steps through the map by cols, while painting steps through the
    // images by pixel. Both are int64_t, so swapping them in the braces would compile and address
    // the wrong rows.
    return DecideWorkerCell<4>({gamma, result, reduced, edge, cols, pixel}, 4, PageClass::mostlyStrong,
                               BorderSide(side), set);
}

int32_t ThresholdCell30Inner600(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                int64_t cols, int64_t pixel, int32_t, ThresholdSet& set)
{
    // The cross of 4 x 4 cells covers 80 pixels and leaves the four diagonal cells alone, unlike
    // the square of class 1.
    return DecideWorkerCell<4>({gamma, result, reduced, edge, cols, pixel}, 4, PageClass::fewStrong, kInner, set);
}

int32_t ThresholdCell30Border600(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                 int64_t cols, int64_t pixel, int32_t, ThresholdSet& set, int32_t side)
{
    // Side 1 drops the three neighbours three rows down and to the right; the three up and to the
    // left stay in the test.
    return DecideWorkerCell<4>({gamma, result, reduced, edge, cols, pixel}, 4, PageClass::fewStrong,
                               BorderSide(side), set);
}

int32_t ThresholdCell40Inner600(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                int64_t cols, int64_t pixel, int32_t, ThresholdSet& set)
{
    // At this size class 40 differs from class 30 only in the neighbourhood test, since both take
    // the 6 x 6 kernel and paint the cross.
    return DecideWorkerCell<4>({gamma, result, reduced, edge, cols, pixel}, 4, PageClass::middling, kInner, set);
}

int32_t ThresholdCell40Border600(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                 int64_t cols, int64_t pixel, int32_t, ThresholdSet& set, int32_t side)
{
    return DecideWorkerCell<4>({gamma, result, reduced, edge, cols, pixel}, 4, PageClass::middling,
                               BorderSide(side), set);
}

}  // namespace orvel
