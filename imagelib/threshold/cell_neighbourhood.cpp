// Neighbourhood tests of the threshold families. The walk stops at the first strong
// cell, so a cell costs at most 48 edge-map reads.
#include "imagelib/threshold/cell_neighbourhood.h"

#include <cstddef>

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

namespace {

int MarkedNeeded(PageClass cls)
{
    return cls == PageClass::mostlyStrong ? 3 : cls == PageClass::fewStrong ? 6 : 0;
}

// Visits the examined neighbours' offsets in walking order, row by row.
template <typename Visit>
void ForEachExamined(PageClass cls, CellSide side, int64_t cols, Visit visit)
{
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            if (Examines(cls, side, dy, dx))
                visit(dy * cols + dx);
}

// Walks the neighbours that `inside` admits (by offset) from the weak centre.
template <typename Inside>
bool walk(const uint8_t* edge, const int64_t* offsets, std::size_t count, int markedNeeded, Inside inside)
{
    int marked = 1;  // the weak centre itself
    for (std::size_t i = 0; i < count; ++i) {
        const int64_t off = offsets[i];
        if (!inside(off))
            continue;
        const uint8_t e = edge[off];
        if (e & kStrongEdgeMask)
            return true;
        marked += e != 0;
    }
    return markedNeeded > 0 && marked >= markedNeeded;
}

}  // namespace

bool Examines(PageClass cls, CellSide side, int dy, int dx)
{
    if (dy == 0 && dx == 0)
        return false;
    if (cls == PageClass::fewStrong && dx == 0 && (dy == 3 || dy == -3))
        return false;
    // Border cells leave out the group that would reach past the map's ends.
    if (side == kLeftBorder && dy == -3 && dx < 0)
        return false;
    if (side == kRightBorder && dy == 3 && dx > 0)
        return false;
    return true;
}

Neighbourhood BuildNeighbourhood(PageClass cls, CellSide side, int64_t cols)
{
    Neighbourhood n;
    n.markedNeeded = MarkedNeeded(cls);
    ForEachExamined(cls, side, cols, [&](int64_t off) { n.offsets.push_back(off); });
    return n;
}

bool CallsKernel(const uint8_t* edge, const Neighbourhood& n)
{
    return walk(edge, n.offsets.data(), n.offsets.size(), n.markedNeeded, [](int64_t) { return true; });
}

bool CallsKernelAt(const uint8_t* edge, PageClass cls, CellSide side, int64_t cols)
{
    int64_t offsets[48];
    std::size_t count = 0;
    ForEachExamined(cls, side, cols, [&](int64_t off) { offsets[count++] = off; });
    return walk(edge, offsets, count, MarkedNeeded(cls), [](int64_t) { return true; });
}

int64_t MarkedRun(const uint8_t* edge, int64_t cols, int64_t above, int64_t below, int64_t longest)
{
    int64_t run = 1;
    for (int64_t k = 1; k <= above && run <= longest && edge[-k * cols] != 0; ++k)
        ++run;
    for (int64_t k = 1; k <= below && run <= longest && edge[k * cols] != 0; ++k)
        ++run;
    return run;
}

bool CallsKernelWithin(const uint8_t* edges, int64_t cell, int64_t cells, const Neighbourhood& n)
{
    return walk(edges + cell, n.offsets.data(), n.offsets.size(), n.markedNeeded,
                [&](int64_t off) { return cell + off >= 0 && cell + off < cells; });
}

}  // namespace orvel
