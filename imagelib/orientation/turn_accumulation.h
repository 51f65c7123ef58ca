// The running sum of a contour's turning angles seen from its centre, shared by the
// floating and the integer angle signatures.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/records.h"

// out[0] = base; out[k] adds the step of direction from point start + k - 1 to point
// start + k (cyclic), each step brought into [-half, half] turns by a full turn.
// direction(p, previous) gives previous for a point without a direction.
template <class T, class Direction, class Store>
void AccumulateTurns(const ZRPoint* points, int32_t n, int32_t start, T base, T full, T half,
                     Direction direction, Store store)
{
    T sum = base;
    store(0, sum);
    T previous = direction(points[start], T(0));
    for (int32_t k = 1; k < n; ++k) {
        const T theta = direction(points[(start + k) % n], previous);
        T d = theta - previous;
        if (d > half) d -= full;
        if (d < -half) d += full;
        sum += d;
        store(k, sum);
        previous = theta;
    }
}
