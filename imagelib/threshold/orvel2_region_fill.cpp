/*
 * Flood-fills the flat map from a seed cell, keeping the cells still to test on a heap stack.
 * RegionFill follows the unvisited scratch cells and gathers gray statistics, while RegionRepaint
 * follows cells of one value. Both pop a cell, test it, change it and push its four neighbours,
 * and that change is what stops a second visit.
 */
#include "imagelib/threshold/orvel2_region_fill.h"

#include "imagelib/services/allocator.h"
#include "imagelib/threshold/orvel2_flat_map.h"
#include "imagelib/threshold/orvel2_gradient.h"

namespace orvel2 {

CellStack::~CellStack()
{
    FreeMemory(cells_);
}

bool CellStack::grow()
{
    // Capacity counts cells of two int64_t, so the first block of 1024 cells takes 16384 bytes.
    const uint64_t grown = capacity_ ? 2 * capacity_ : 1024;
    void* block = AllocateMemory(cells_, grown * 2 * sizeof(int64_t), 0);
    if (!block)
        return false;
    cells_ = static_cast<int64_t*>(block);
    capacity_ = grown;
    return true;
}

namespace {

bool pushNeighbours(CellStack& stack, int64_t x, int64_t y)
{
    return stack.push(x - 1, y) && stack.push(x, y - 1) && stack.push(x + 1, y) && stack.push(x, y + 1);
}

bool touchesWhite(const FlatMaps& maps, int64_t x, int64_t y)
{
    for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dx = -1; dx <= 1; ++dx) {
            const int64_t nx = x + dx, ny = y + dy;
            if ((dx || dy) && nx >= 0 && ny >= 0 && nx < maps.flatW && ny < maps.flatH &&
                maps.flat[ny * maps.flatW + nx] == kFlatWhite)
                return true;
        }
    return false;
}

}  // namespace

bool RegionFill(const FlatMaps& maps, const FlatRect& rect, int64_t x, int64_t y, uint8_t value, RegionStats& st,
                CellStack& stack)
{
    stack.clear();
    if (!stack.push(x, y))
        return false;
    while (stack.pop(x, y)) {
        // Neighbours are pushed unchecked, so this test must come before the coordinates are used
        // as an index.
        if (!rect.contains(x, y))
            continue;
        const int64_t i = y * maps.flatW + x;
        const uint8_t s = maps.scratch[i];
        if (s == kFlatBackground || s == kFlatWhite)
            continue;
        const uint8_t gray = maps.gray[i];
        // This reads flat, which the loop also writes: a value of kFlatWhite would turn the
        // neighbours of filled cells into border cells.
        if (touchesWhite(maps, x, y)) {
            st.sum += gray;
            ++st.count;
        } else {
            if (maps.classMap[(maps.m + 2 * y) * maps.TW + maps.m + 2 * x] == kClassStrongEdge) {
                st.textSum += gray;
                ++st.textCount;
                ++st.hist[gray];
            } else {
                st.sum += gray;
                ++st.count;
            }
            // Border cells never get here, so a region made of them alone leaves smallest at its
            // starting value.
            if (s < st.smallest)
                st.smallest = s;
        }
        maps.scratch[i] = kFlatWhite;
        maps.flat[i] = value;
        if (!pushNeighbours(stack, x, y))
            return false;
    }
    return true;
}

bool RegionRepaint(const FlatMaps& maps, const FlatRect& rect, int64_t x, int64_t y, uint8_t to, uint8_t from,
                   CellStack& stack)
{
    stack.clear();
    // With equal values a repainted cell would still match `from` and the walk would not end, so
    // that case returns true at once.
    if (to == from || !stack.push(x, y))
        return to == from;
    while (stack.pop(x, y)) {
        if (!rect.contains(x, y))
            continue;
        uint8_t& cell = maps.flat[y * maps.flatW + x];
        if (cell != from)
            continue;
        cell = to;
        if (!pushNeighbours(stack, x, y))
            return false;
    }
    return true;
}

}  // namespace orvel2
