// Cell workers of n x n pixel cells, 8 x 8 on pages of 900 dpi and up (see cell_workers.h).
#include "imagelib/threshold/cell_workers.h"

#include "imagelib/threshold/cell_worker_decision.h"

namespace orvel {

int32_t ThresholdCell1Inner900(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                               int64_t cols, int64_t pixel, int32_t, ThresholdSet& set, int32_t n)
{
    // Template size 0 leaves the size to n, which sets the painted area: with n = 8 the square
    // spans rows and columns -8 to 15, 576 pixels.
    return DecideWorkerCell<0>({gamma, result, reduced, edge, cols, pixel}, n, PageClass::mostlyStrong, kInner, set);
}

int32_t ThresholdCell1Border900(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                int64_t cols, int64_t pixel, int32_t, ThresholdSet& set, int32_t n, int32_t side)
{
    // The size comes before the side and both are int32_t, so a call with the two swapped still
    // compiles: 8 and 0 the wrong way round would mean size 0 and the right group.
    return DecideWorkerCell<0>({gamma, result, reduced, edge, cols, pixel}, n, PageClass::mostlyStrong,
                               BorderSide(side), set);
}

int32_t ThresholdCell30Inner900(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                int64_t cols, int64_t pixel, int32_t, ThresholdSet& set, int32_t n)
{
    // The kernel follows the template argument and the shape follows n: even n = 1 would keep the
    // 6 x 6 kernel, but paint the square instead of the cross.
    return DecideWorkerCell<0>({gamma, result, reduced, edge, cols, pixel}, n, PageClass::fewStrong, kInner, set);
}

int32_t ThresholdCell30Border900(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                 int64_t cols, int64_t pixel, int32_t, ThresholdSet& set, int32_t n, int32_t side)
{
    // The border groups count map cells, not pixels: at n = 8 the three cells of a side are 24
    // pixels wide.
    return DecideWorkerCell<0>({gamma, result, reduced, edge, cols, pixel}, n, PageClass::fewStrong,
                               BorderSide(side), set);
}

int32_t ThresholdCell40Inner900(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                int64_t cols, int64_t pixel, int32_t, ThresholdSet& set, int32_t n)
{
    // With n = 8 the cross covers five cells of 64 pixels, 320 in all.
    return DecideWorkerCell<0>({gamma, result, reduced, edge, cols, pixel}, n, PageClass::middling, kInner, set);
}

int32_t ThresholdCell40Border900(const uint8_t* gamma, uint8_t* result, const uint8_t* reduced, const uint8_t* edge,
                                 int64_t cols, int64_t pixel, int32_t, ThresholdSet& set, int32_t n, int32_t side)
{
    return DecideWorkerCell<0>({gamma, result, reduced, edge, cols, pixel}, n, PageClass::middling,
                               BorderSide(side), set);
}

}  // namespace orvel
