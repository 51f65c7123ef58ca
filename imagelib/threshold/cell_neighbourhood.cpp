// Neighbourhood tests of the threshold families. The walk stops at the first strong
// cell, so a cell costs at most 48 edge-map reads.
#include "imagelib/threshold/cell_neighbourhood.h"

#include "imagelib/threshold/work_images.h"

namespace orvel {

PageClass FoldPageClass(int value)
{
    if (value < 6)
        return PageClass::mostlyStrong;
    if (value <= 36)
        return PageClass::fewStrong;
    return PageClass::middling;
}

Neighbourhood BuildNeighbourhood(PageClass cls, CellSide side, int64_t cols)
{
    Neighbourhood n;
    n.markedNeeded = cls == PageClass::mostlyStrong ? 3 : cls == PageClass::fewStrong ? 6 : 0;
    for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
            if (dy == 0 && dx == 0)
                continue;
            if (cls == PageClass::fewStrong && dx == 0 && (dy == 3 || dy == -3))
                continue;
            // Border cells leave out the group that would reach past the map's ends.
            if (side == kLeftBorder && dy == -3 && dx < 0)
                continue;
            if (side == kRightBorder && dy == 3 && dx > 0)
                continue;
            n.offsets.push_back(dy * cols + dx);
        }
    }
    return n;
}

namespace {

// Walks the neighbours that `inside` admits (by offset) from the weak centre.
template <typename Inside>
bool walk(const uint8_t* edge, const Neighbourhood& n, Inside inside)
{
    int marked = 1;  // the weak centre itself
    for (int64_t off : n.offsets) {
        if (!inside(off))
            continue;
        const uint8_t e = edge[off];
        if (e & kStrongEdgeMask)
            return true;
        marked += e != 0;
    }
    return n.markedNeeded > 0 && marked >= n.markedNeeded;
}

}  // namespace

bool CallsKernel(const uint8_t* edge, const Neighbourhood& n)
{
    return walk(edge, n, [](int64_t) { return true; });
}

bool CallsKernelWithin(const uint8_t* edges, int64_t cell, int64_t cells, const Neighbourhood& n)
{
    return walk(edges + cell, n, [&](int64_t off) { return cell + off >= 0 && cell + off < cells; });
}

}  // namespace orvel
