// Dark runs of the one-bit page joined into blobs (8-connected) row by row; the blobs that
// do not count are cleared before the page is counted.
#include "imagelib/blankpage/code_size_page.h"

#include <algorithm>
#include <new>
#include <vector>

#include "imagelib/services/allocator.h"
#include "veltro/nidata.h"

namespace {

struct Run {
    int32_t y, x0, x1;  // x1 exclusive
};

int32_t Root(std::vector<int32_t>& parent, int32_t i)
{
    while (parent[size_t(i)] != i) i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
    return i;
}

void Clear(CodedPage& page, const Run& r)
{
    uint8_t* row = page.bits.get() + size_t(r.y) * page.stride;
    for (int32_t x = r.x0; x < r.x1; ++x) row[x / 8] |= uint8_t(0x80 >> (x % 8));
}

}  // namespace

CodedPage PageForCodeSize(const PageLuma& page, int32_t resolution)
{
    const int32_t w = page.width, h = page.height, margin = MmToPixels(kBlankMarginMm, resolution);
    CodedPage out;
    out.stride = uint32_t(MinBytesPerLine(uint64_t(w), 1));
    const size_t bytes = size_t(out.stride) * size_t(h);
    out.bits.reset(static_cast<uint8_t*>(AllocateMemory(nullptr, bytes, 0)));
    if (!out.bits) throw std::bad_alloc();
    std::fill(out.bits.get(), out.bits.get() + bytes, uint8_t(0xFF));
    std::vector<Run> runs;
    std::vector<int32_t> parent;
    std::vector<uint8_t> luma(static_cast<size_t>(w));
    size_t previous = 0, current = 0;  // the first run of the row above and of this row
    for (int32_t y = margin; y < h - margin; ++y) {
        page.Row(y, luma.data());
        uint8_t* row = out.bits.get() + size_t(y) * out.stride;
        current = runs.size();
        size_t above = previous;
        for (int32_t x = margin; x < w - margin;) {
            if (luma[size_t(x)] >= 128) {
                ++x;
                continue;
            }
            const int32_t x0 = x;
            while (x < w - margin && luma[size_t(x)] < 128) row[x / 8] &= uint8_t(~(0x80 >> (x % 8))), ++x;
            const int32_t me = int32_t(runs.size());
            runs.push_back({y, x0, x});
            parent.push_back(me);
            // Runs of the row above that touch this one, diagonally too; both rows are in order.
            while (above < current && runs[above].x1 < x0) ++above;
            for (size_t k = above; k < current && runs[k].x0 <= x; ++k)
                parent[size_t(Root(parent, int32_t(k)))] = Root(parent, me);
        }
        previous = current;
    }
    std::vector<Blob> blobs(runs.size(), Blob{INT32_MAX, INT32_MAX, -1, -1, 0});
    for (size_t i = 0; i < runs.size(); ++i) {
        Blob& b = blobs[size_t(Root(parent, int32_t(i)))];
        const Run& r = runs[i];
        b.x0 = std::min(b.x0, r.x0), b.x1 = std::max(b.x1, r.x1 - 1);
        b.y0 = std::min(b.y0, r.y), b.y1 = std::max(b.y1, r.y);
        b.ink += r.x1 - r.x0;
    }
    const PageLuma bits{out.bits.get(), out.stride, w, h, 1, 0};
    // Punched holes go; the other blobs are joined into marks (InSmallMarks), and a mark
    // smaller than the smallest that counts goes whole: a clump of dust is one speck.
    std::vector<uint8_t> cleared(runs.size(), 0);
    std::vector<size_t> owners;  // the root run of each blob joined
    std::vector<Blob> kept;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (parent[i] != int32_t(i)) continue;
        cleared[i] = IsPunchedHole(blobs[i], bits, resolution, 127, true);
        if (!cleared[i]) owners.push_back(i), kept.push_back(blobs[i]);
    }
    const std::vector<uint8_t> small = InSmallMarks(kept, resolution);
    for (size_t k = 0; k < kept.size(); ++k) cleared[owners[k]] = small[k];
    for (size_t i = 0; i < runs.size(); ++i)
        if (cleared[size_t(Root(parent, int32_t(i)))]) Clear(out, runs[i]);
    return out;
}
