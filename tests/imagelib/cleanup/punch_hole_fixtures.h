// Small work images for the punch-hole searches: edge outlines drawn into a mask.
#pragma once

#include <cstdint>
#include <vector>

#include "imagelib/cleanup/punch_hole_shapes.h"

struct WorkImage {
    int W, H;
    std::vector<uint8_t> mask, gray;
    std::vector<int32_t> offsets, edgeRows;
    std::vector<PHRCircleTemplate> table;
    int64_t work = 0;

    WorkImage(int w, int h)
        : W(w), H(h), mask(size_t(w) * h, 0), gray(size_t(w) * h, 200), offsets(kPhrTemplateEntries),
          edgeRows((size_t(w) + 1) * h), table(kPhrMaxDiameter + 1)
    {
        phrBuildTemplates(table.data(), offsets.data(), w);
    }
    // The searches' view of the mask as drawn so far.
    PHRImage Image()
    {
        phrCountEdgeRows(mask.data(), W, H, edgeRows.data());
        return {mask.data(), gray.data(), W, H, table.data(), edgeRows.data(), &work};
    }
    void Edge(int x, int y)
    {
        if (x >= 0 && y >= 0 && x < W && y < H) mask[size_t(y) * W + x] |= kPhrEdge;
    }
    // The ring band of a circle of diameter d with its top-left pixel at (x, y).
    void Ring(int x, int y, int d)
    {
        const int p = d - 1;
        for (int j = 0; j < d; ++j)
            for (int i = 0; i < d; ++i) {
                const int q = (2 * i - p) * (2 * i - p) + (2 * j - p) * (2 * j - p);
                if (q <= d * d && q > (d - 6) * (d - 6)) Edge(x + i, y + j);
            }
    }
    // A rectangle outline three pixels thick.
    void Frame(int left, int top, int right, int bottom)
    {
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                if (x < left + 3 || x > right - 3 || y < top + 3 || y > bottom - 3) Edge(x, y);
    }
};
