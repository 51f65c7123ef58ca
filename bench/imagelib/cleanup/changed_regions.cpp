/*
 * Adds the centre of each differing pixel to the sums of its cell, then flood-fills across
 * touching non-empty cells and turns the summed positions and count of each group into a circle.
 * Both images must share one layout of interleaved channels in unpadded rows.
 */
#include "changed_regions.h"

#include <cmath>

using pelvox::score::Circle;

ChangedRegions FindChangedRegions(const uint8_t* before, const uint8_t* after, int width, int height, int channels,
                                  int dpi, const std::vector<Circle>& truth)
{
    ChangedRegions out;
    // At 300 dpi this gives 13 pixels, about 1.1 mm; the added 1 keeps the size above zero at very
    // low resolutions.
    const int cell = dpi / 25 + 1;
    // The extra column and row take in the partial cells at the right and bottom.
    const int cw = width / cell + 1, ch = height / cell + 1;
    struct Sum {
        double x = 0, y = 0;
        long n = 0;
    };
    std::vector<Sum> cells(size_t(cw) * ch);
    const double margin = dpi * 2 / 25.4;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t p = size_t(y) * width + x;
            bool changed = false;
            for (int c = 0; c < channels; ++c) changed |= before[p * channels + c] != after[p * channels + c];
            if (!changed) continue;
            Sum& s = cells[size_t(y / cell) * cw + x / cell];
            s.x += x + 0.5, s.y += y + 0.5, ++s.n;
            bool near = false;
            for (const Circle& t : truth) near |= std::hypot(x + 0.5 - t.centre.x, y + 0.5 - t.centre.y) <= t.radius + margin;
            out.outsideHoles += !near;
        }
    std::vector<char> seen(cells.size(), 0);
    std::vector<int> stack;
    for (size_t start = 0; start < cells.size(); ++start) {
        if (seen[start] || !cells[start].n) continue;
        Sum group;
        seen[start] = 1, stack.assign(1, int(start));
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            const Sum& s = cells[size_t(at)];
            group.x += s.x, group.y += s.y, group.n += s.n;
            const int cx = at % cw, cy = at / cw;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = cx + dx, ny = cy + dy;
                    if (nx < 0 || ny < 0 || nx >= cw || ny >= ch) continue;
                    const size_t n = size_t(ny) * cw + nx;
                    // Cells are marked when pushed, not when popped, so none is stacked twice and
                    // counted twice in the group.
                    if (!seen[n] && cells[n].n) seen[n] = 1, stack.push_back(int(n));
                }
        }
        // The count can't be zero, as groups grow only from non-empty cells. 314 changed pixels
        // give a radius of about 10.
        out.circles.push_back({{group.x / group.n, group.y / group.n}, std::sqrt(group.n / M_PI)});
    }
    return out;
}
