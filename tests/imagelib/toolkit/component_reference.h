// A plain breadth-first 8-connected component of the component fill tests, as an oracle.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "imagelib/toolkit/records.h"

struct ReferenceComponent {
    std::vector<uint8_t> inside;  // 1 for the component's pixels
    ZRComponent box;
};

// The component of pixels equal to the start pixel's value that holds (x, y).
inline ReferenceComponent ReferenceFill(const std::vector<uint8_t>& plane, int32_t w, int32_t h, int32_t x, int32_t y)
{
    ReferenceComponent r{std::vector<uint8_t>(plane.size(), 0), {x, x, y, y, 0, 0, 0}};
    const uint8_t value = plane[size_t(y) * w + x];
    std::deque<std::pair<int32_t, int32_t>> todo{{x, y}};
    r.inside[size_t(y) * w + x] = 1;
    while (!todo.empty()) {
        auto [cx, cy] = todo.front();
        todo.pop_front();
        ++r.box.iPixelCount;
        r.box.iLeft = std::min(r.box.iLeft, cx);
        r.box.iRight = std::max(r.box.iRight, cx);
        r.box.iTop = std::min(r.box.iTop, cy);
        r.box.iBottom = std::max(r.box.iBottom, cy);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int32_t nx = cx + dx, ny = cy + dy;
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                const size_t i = size_t(ny) * w + nx;
                if (r.inside[i] || plane[i] != value) continue;
                r.inside[i] = 1;
                todo.push_back({nx, ny});
            }
    }
    r.box.iWidth = r.box.iRight - r.box.iLeft + 1;
    r.box.iHeight = r.box.iBottom - r.box.iTop + 1;
    return r;
}

// A square spiral of one-pixel arms a gap apart (value 1 on 0), n x n.
inline std::vector<uint8_t> SpiralPlane(int32_t n)
{
    std::vector<uint8_t> p(size_t(n) * n, 0);
    int32_t left = 0, top = 0, right = n - 1, bottom = n - 1;
    while (left <= right && top <= bottom) {
        for (int32_t x = left; x <= right; ++x) p[size_t(top) * n + x] = 1;
        for (int32_t y = top; y <= bottom; ++y) p[size_t(y) * n + right] = 1;
        if (top + 2 <= bottom)
            for (int32_t x = left; x <= right; ++x) p[size_t(bottom) * n + x] = 1;
        if (left + 2 <= right)
            for (int32_t y = top + 2; y <= bottom; ++y) p[size_t(y) * n + left] = 1;
        left += 2;
        top += 2;
        right -= 2;
        bottom -= 2;
        if (left <= right) p[size_t(top - 1) * n + left] = 1;  // the next turn joins this one
    }
    return p;
}
