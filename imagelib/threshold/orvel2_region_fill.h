// Four-neighbour flood fills of the flat map on an explicit stack from the library
// allocator, so no page can drive the call stack deep.
#pragma once
#include <cstdint>

namespace orvel2 {

struct FlatRect {
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // columns x0..x1-1, rows y0..y1-1
    bool contains(int64_t x, int64_t y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// Growable stack of cells. push() returns false when the allocator gives no more room.
class CellStack {
public:
    CellStack() = default;
    CellStack(const CellStack&) = delete;
    CellStack& operator=(const CellStack&) = delete;
    ~CellStack();
    bool push(int64_t x, int64_t y)
    {
        if (size_ == capacity_ && !grow())
            return false;
        cells_[2 * size_] = x;
        cells_[2 * size_ + 1] = y;
        ++size_;
        return true;
    }
    bool pop(int64_t& x, int64_t& y)
    {
        if (!size_)
            return false;
        --size_;
        x = cells_[2 * size_];
        y = cells_[2 * size_ + 1];
        return true;
    }
    void clear() { size_ = 0; }

private:
    bool grow();

    int64_t* cells_ = nullptr;
    uint64_t size_ = 0, capacity_ = 0;
};

// Statistics of one region fill.
struct RegionStats {
    uint64_t count = 0, sum = 0;          // plain and border cells
    uint64_t textCount = 0, textSum = 0;  // strong-edge cells
    uint32_t hist[256] = {};              // gray values of the text cells
    uint8_t smallest = 255;               // least scratch value of the non-border cells
};

struct FlatMaps {
    uint8_t* flat = nullptr;      // flatW x flatH
    const uint8_t* gray = nullptr;
    uint8_t* scratch = nullptr;
    const uint8_t* classMap = nullptr;  // stride TW; flat cell (x, y) reads (m + 2x, m + 2y)
    int64_t flatW = 0, flatH = 0, TW = 0, m = 0;
};

// Fills the region of (x, y) with `value`, marking its scratch cells visited (0xFF).
// Returns false when the stack could not grow (the region is then partly filled).
bool RegionFill(const FlatMaps& maps, const FlatRect& rect, int64_t x, int64_t y, uint8_t value, RegionStats& stats,
                CellStack& stack);

// Replaces `from` by `to` over the four-connected cells of (x, y) that hold `from`.
bool RegionRepaint(const FlatMaps& maps, const FlatRect& rect, int64_t x, int64_t y, uint8_t to, uint8_t from,
                   CellStack& stack);

}  // namespace orvel2
