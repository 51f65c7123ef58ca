// Small builders for stroke records in the CJK stroke tests.
#pragma once

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "imagelib/orientation/cjk_stroke_records.h"

namespace cjktest {

// Zeroed stroke arrays as the driver hands them out.
inline std::unique_ptr<AOStroke[]> StrokeArray(int n = kAOStrokeCapacity)
{
    std::unique_ptr<AOStroke[]> a(new AOStroke[n]);
    std::memset(static_cast<void*>(a.get()), 0, sizeof(AOStroke) * size_t(n));
    return a;
}

inline std::unique_ptr<AOWord> ZeroWord()
{
    auto w = std::make_unique<AOWord>();
    std::memset(static_cast<void*>(w.get()), 0, sizeof(AOWord));
    return w;
}

// Sets the points (row, column) of a stroke, its num and its box.
inline void SetPoints(AOStroke& s, const std::vector<std::pair<int, int>>& points)
{
    s.max_x = s.max_y = 0;
    s.min_x = s.min_y = 255;
    int k = 0;
    for (auto [r, c] : points) {
        s.list_x[k] = uint8_t(r);
        s.list_y[k] = uint8_t(c);
        s.max_x = std::max<uint8_t>(s.max_x, uint8_t(r));
        s.min_x = std::min<uint8_t>(s.min_x, uint8_t(r));
        s.max_y = std::max<uint8_t>(s.max_y, uint8_t(c));
        s.min_y = std::min<uint8_t>(s.min_y, uint8_t(c));
        ++k;
    }
    s.num = k;
}

// A straight run of n points from (r, c), moving (dr, dc) a step.
inline void SetLine(AOStroke& s, int r, int c, int dr, int dc, int n)
{
    std::vector<std::pair<int, int>> pts;
    for (int k = 0; k < n; ++k) pts.emplace_back(r + dr * k, c + dc * k);
    SetPoints(s, pts);
}

}  // namespace cjktest
