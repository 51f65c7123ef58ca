// Walking a map of cells, one per reduced block, by its 4-connected neighbours.
#pragma once
#include <cstdint>

namespace orvel {

// Calls visit(n) for each neighbour n of cell i on a cols x rows map: left, right, above,
// below, leaving out those beyond the map's sides.
template <class Visit>
inline void ForEachNeighbour(uint64_t i, int64_t cols, int64_t rows, Visit&& visit)
{
    const int64_t x = int64_t(i % uint64_t(cols)), y = int64_t(i / uint64_t(cols));
    if (x > 0)
        visit(i - 1);
    if (x + 1 < cols)
        visit(i + 1);
    if (y > 0)
        visit(i - uint64_t(cols));
    if (y + 1 < rows)
        visit(i + uint64_t(cols));
}

}  // namespace orvel
