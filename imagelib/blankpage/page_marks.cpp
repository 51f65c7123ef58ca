// The marks that count, looked for on the page itself: the darkest and the mean pixel of
// every cell of about 0.25 mm, so that a stroke between any grid's samples, at any turn,
// is seen; the paper level around each cell; dark cells joined into marks by the gaps
// between their dark pixels (JoinedMarks), each measured on its pixels.
#include "imagelib/blankpage/page_marks.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <utility>
#include <vector>

#include "imagelib/blankpage/blank_page.h"
#include "imagelib/helpers/image_sampling.h"
#include "imagelib/helpers/sampling_grid.h"
#include "veltro/nidata.h"

namespace {

// Cells of `cell` pixels over the page, w x h of them.
struct CellGrid {
    int32_t cell, w, h;
};

// out[i * step] = the largest of in[(i - reach .. i + reach) * step] within the n values, in
// a few steps a value whatever the reach (prefix and suffix maxima of blocks of 2 reach + 1).
void MaxAlong(const uint8_t* in, uint8_t* out, int32_t n, size_t step, int32_t reach, std::vector<uint8_t>& g,
              std::vector<uint8_t>& h)
{
    const int32_t block = 2 * reach + 1, padded = n + 2 * reach;
    g.assign(size_t(padded), 0);
    h.assign(size_t(padded), 0);
    auto at = [&](int32_t i) { return i < reach || i >= n + reach ? uint8_t(0) : in[size_t(i - reach) * step]; };
    for (int32_t i = 0; i < padded; ++i) g[size_t(i)] = i % block ? std::max(g[size_t(i - 1)], at(i)) : at(i);
    for (int32_t i = padded - 1; i >= 0; --i)
        h[size_t(i)] = (i + 1) % block && i + 1 < padded ? std::max(h[size_t(i + 1)], at(i)) : at(i);
    for (int32_t i = 0; i < n; ++i) out[size_t(i) * step] = std::max(h[size_t(i)], g[size_t(i + 2 * reach)]);
}

// The largest value within `reach` cells each way.
std::vector<uint8_t> MaxAround(const std::vector<uint8_t>& v, int32_t w, int32_t h, int32_t reach)
{
    std::vector<uint8_t> rows(v.size()), out(v.size()), prefix, suffix;
    for (int32_t y = 0; y < h; ++y) MaxAlong(&v[size_t(y) * w], &rows[size_t(y) * w], w, 1, reach, prefix, suffix);
    for (int32_t x = 0; x < w; ++x) MaxAlong(&rows[size_t(x)], &out[size_t(x)], h, size_t(w), reach, prefix, suffix);
    return out;
}

// The mean luminance of the square of `half` pixels each way around (x, y), within the page.
int32_t PatchMean(const PageLuma& page, int32_t x, int32_t y, int32_t half)
{
    int64_t sum = 0, n = 0;
    for (int32_t v = std::max(0, y - half); v <= std::min(page.height - 1, y + half); ++v)
        for (int32_t u = std::max(0, x - half); u <= std::min(page.width - 1, x + half); ++u, ++n) sum += page(u, v);
    return n ? int32_t(sum / n) : 255;
}

// Whether a dark ring around the page is the shadow a sheet casts on a light backing around
// it: crossing it from the image's edge along the middle row and column, the luminance falls
// from the backing's level to the dark over a millimetre or more on two sides or more (ink
// steps down within a pixel or two).
bool FadesFromTheEdges(const PageLuma& page, int32_t resolution, int32_t paper, int32_t contrast)
{
    const int32_t spread = MmToPixels(1.0, resolution);
    // The mean of five pixels across the line, at step k of a walk from one edge.
    auto walk = [&](int32_t side, int32_t k) {
        int32_t sum = 0;
        for (int32_t d = -2; d <= 2; ++d) {
            const int32_t row = std::clamp(page.height / 2 + d, 0, page.height - 1);
            const int32_t column = std::clamp(page.width / 2 + d, 0, page.width - 1);
            switch (side) {
            case 0: sum += page(k, row); break;
            case 1: sum += page(page.width - 1 - k, row); break;
            case 2: sum += page(column, k); break;
            default: sum += page(column, page.height - 1 - k); break;
            }
        }
        return sum / 5;
    };
    int32_t soft = 0;
    for (int32_t side = 0; side < 4; ++side) {
        const int32_t half = (side < 2 ? page.width : page.height) / 2;
        int32_t k = 0;
        while (k < half && walk(side, k) >= paper - contrast) ++k;
        if (k == half) continue;
        int32_t from = k;
        while (from > 0 && walk(side, from - 1) < paper - contrast / 4) --from;
        soft += k - from >= spread;
    }
    return soft >= 2;
}

// The longest stretch the spans [first, second] cover without a break.
int32_t LongestCover(std::vector<std::pair<int32_t, int32_t>>& spans)
{
    std::sort(spans.begin(), spans.end());
    int32_t best = 0;
    for (size_t i = 0; i < spans.size();) {
        const int32_t from = spans[i].first;
        int32_t to = spans[i].second;
        for (++i; i < spans.size() && spans[i].first <= to + 1; ++i) to = std::max(to, spans[i].second);
        best = std::max(best, to - from + 1);
    }
    return best;
}

}  // namespace

int32_t MmToPixels(double mm, int32_t resolution)
{
    return std::max(1, int32_t(std::lround(mm * resolution / kMmPerInch)));
}

int32_t JoinGap(int32_t resolution) { return MmToPixels(1.0, resolution); }

bool JoinedMarks(const Blob& a, const Blob& b, int32_t gap)
{
    const int32_t across = std::max(a.x0 - b.x1, b.x0 - a.x1) - 1, along = std::max(a.y0 - b.y1, b.y0 - a.y1) - 1;
    return std::max(across, along) < gap;
}

std::vector<uint8_t> InSmallMarks(const std::vector<Blob>& blobs, int32_t resolution)
{
    const int32_t gap = JoinGap(resolution);  // also the side of the buckets, in pixels
    const int32_t smallest = int32_t(std::ceil(kSmallestMarkMm * resolution / kMmPerInch - 1e-9));  // pixels across
    int32_t right = 0, bottom = 0;
    for (const Blob& b : blobs) right = std::max(right, b.x1), bottom = std::max(bottom, b.y1);
    // Each blob listed in the buckets its box reaches, and compared with those listed in the
    // buckets its box reaches when grown by the gap; the lists one after another.
    const size_t across = size_t(right / gap + 1), down = size_t(bottom / gap + 1);
    auto each = [&](const Blob& b, int32_t grow, auto&& f) {
        for (size_t v = size_t(std::max(0, b.y0 - grow) / gap); v <= size_t(std::min(bottom, b.y1 + grow) / gap); ++v)
            for (size_t u = size_t(std::max(0, b.x0 - grow) / gap); u <= size_t(std::min(right, b.x1 + grow) / gap); ++u)
                if (f(v * across + u)) return true;
        return false;
    };
    std::vector<size_t> start(across * down + 1, 0);
    for (const Blob& b : blobs) each(b, 0, [&](size_t k) { return ++start[k + 1], false; });
    for (size_t k = 0; k + 1 < start.size(); ++k) start[k + 1] += start[k];
    std::vector<size_t> listed(start.back()), next(start.begin(), start.end() - 1);
    for (size_t i = 0; i < blobs.size(); ++i) each(blobs[i], 0, [&](size_t k) { return listed[next[k]++] = i, false; });
    auto wide = [&](const Blob& b) { return std::max(b.x1 - b.x0 + 1, b.y1 - b.y0 + 1) >= smallest; };
    // Each mark gathered from one of its blobs until it is known large enough: it has grown
    // so, or met a blob of a mark known to be.
    enum : uint8_t { kOpen, kLarge, kSmall, kGathered };
    std::vector<uint8_t> state(blobs.size());
    for (size_t i = 0; i < blobs.size(); ++i) state[i] = wide(blobs[i]) ? kLarge : kOpen;
    std::vector<size_t> gathered;
    for (size_t first = 0; first < blobs.size(); ++first) {
        if (state[first] != kOpen) continue;
        gathered.assign(1, first);
        state[first] = kGathered;
        Blob all = blobs[first];
        bool large = false;
        for (size_t g = 0; g < gathered.size() && !large; ++g) {
            const Blob& a = blobs[gathered[g]];
            large = each(a, gap, [&](size_t k) {
                for (size_t n = start[k]; n < start[k + 1]; ++n) {
                    const size_t j = listed[n];
                    if (state[j] == kGathered || state[j] == kSmall || !JoinedMarks(a, blobs[j], gap)) continue;
                    if (state[j] == kLarge) return true;
                    state[j] = kGathered;
                    gathered.push_back(j);
                    const Blob& b = blobs[j];
                    all.x0 = std::min(all.x0, b.x0), all.y0 = std::min(all.y0, b.y0);
                    all.x1 = std::max(all.x1, b.x1), all.y1 = std::max(all.y1, b.y1);
                    if (wide(all)) return true;
                }
                return false;
            });
        }
        for (size_t i : gathered) state[i] = large ? kLarge : kSmall;
    }
    std::vector<uint8_t> small(blobs.size());
    for (size_t i = 0; i < blobs.size(); ++i) small[i] = state[i] == kSmall;
    return small;
}

int32_t MarkContrast(double threshold)
{
    return int32_t(65 - 0.5 * std::clamp(threshold, 0.0, 100.0));
}

int32_t PageLuma::operator()(int32_t x, int32_t y) const
{
    const uint8_t* row = pixels + size_t(y) * stride;
    switch (mode) {
    case 1: return BitAt(row, uint64_t(x)) ? 255 : 0;
    case 8: return row[x];
    default: {
        const uint8_t* p = row + size_t(x) * (mode / 8) + first;
        return Luma(p[0], p[1], p[2]);
    }
    }
}

bool PageLumaOf(const uint8_t* pixels, int32_t bytesPerLine, int32_t width, int32_t height, uint8_t mode,
                uint8_t layout, PageLuma* page)
{
    *page = PageLuma{pixels, uint32_t(width) * (mode / 8u), width, height, mode, 0};
    if (mode == 1) {
        page->stride = OneBitStride(uint32_t(bytesPerLine), uint32_t(width));
        page->width = int32_t(OneBitWidth(page->stride, uint32_t(width)));
    } else if (mode == 32) {
        if (layout != kModeRGBPad && layout != kModePadRGB) return false;
        page->first = layout == kModePadRGB ? 1 : 0;
    }
    return true;
}

void PageLuma::Row(int32_t y, uint8_t* out) const
{
    const uint8_t* row = pixels + size_t(y) * stride;
    if (mode == 8) {
        std::copy(row, row + width, out);
    } else if (mode == 1) {
        for (int32_t x = 0; x < width; ++x) out[x] = BitAt(row, uint64_t(x)) ? 255 : 0;
    } else {
        const int32_t step = mode / 8;
        const uint8_t* p = row + first;
        for (int32_t x = 0; x < width; ++x, p += step)
            out[x] = Luma(p[0], p[1], p[2]);
    }
}

bool IsPunchedHole(const Blob& b, const PageLuma& page, int32_t resolution, int32_t contrast, bool inkBox)
{
    const double mm = kMmPerInch / resolution;
    const int32_t wd = b.x1 - b.x0 + 1, ht = b.y1 - b.y0 + 1;
    const double across = std::max(wd, ht) * mm, narrow = std::min(wd, ht) * mm;
    if (narrow < 3.5 || across > 9 || 2 * std::max(wd, ht) > 3 * std::min(wd, ht)) return false;
    const int32_t cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2, reach = MmToPixels(40, resolution);
    if (cx >= reach && cy >= reach && cx < page.width - reach && cy < page.height - reach) return false;
    const int32_t half = MmToPixels(0.25, resolution);  // half a millimetre: a gap between letters shows
    // The paper: the lightest of the four patches a size away (a letter beside it or the
    // rim of the backing may darken the others).
    const int32_t paper = std::max(std::max(PatchMean(page, cx - wd, cy, half), PatchMean(page, cx + wd, cy, half)),
                                   std::max(PatchMean(page, cx, cy - ht, half), PatchMean(page, cx, cy + ht, half)));
    const int32_t qx = wd / 4, qy = ht / 4;
    const int32_t points[][2] = {{cx, cy}, {cx - qx, cy}, {cx + qx, cy}, {cx, cy - qy}, {cx, cy + qy}};
    for (const auto& p : points)
        if (paper - PatchMean(page, p[0], p[1], half) <= contrast) return false;
    if (!inkBox) return true;
    // A round hole leaves its box's corners paper; letters run together fill one, if only
    // a part of the patch around it.
    const int32_t corners[][2] = {{b.x0, b.y0}, {b.x1, b.y0}, {b.x0, b.y1}, {b.x1, b.y1}};
    for (const auto& p : corners)
        if (paper - PatchMean(page, p[0], p[1], half) > contrast / 2) return false;
    return true;
}

bool HasMarkBeyondMargin(const PageLuma& page, int32_t resolution, int32_t contrast,
                         const std::function<bool(int32_t, int32_t)>& backing)
{
    const int32_t margin = MmToPixels(kBlankMarginMm, resolution);
    const int32_t x0 = margin, y0 = margin, x1 = page.width - margin, y1 = page.height - margin;
    if (x1 <= x0 || y1 <= y0) return false;
    const int32_t cell = std::max(1, int32_t(std::lround(resolution / (4 * kMmPerInch))));
    const CellGrid g{cell, (page.width + cell - 1) / cell, (page.height + cell - 1) / cell};
    const size_t cells = size_t(g.w) * g.h;
    std::vector<uint8_t> darkest(cells, 255), mean(cells);
    std::vector<uint32_t> sum(cells, 0);
    std::vector<uint8_t> row(size_t(page.width));
    for (int32_t y = 0; y < page.height; ++y) {
        page.Row(y, row.data());
        const size_t base = size_t(y / cell) * g.w;
        for (int32_t cx = 0, x = 0; cx < g.w; ++cx) {
            uint8_t low = darkest[base + size_t(cx)];
            uint32_t total = 0;
            for (const int32_t end = std::min(page.width, x + cell); x < end; ++x) {
                low = std::min(low, row[size_t(x)]);
                total += row[size_t(x)];
            }
            darkest[base + size_t(cx)] = low;
            sum[base + size_t(cx)] += total;
        }
    }
    for (int32_t cy = 0; cy < g.h; ++cy)
        for (int32_t cx = 0; cx < g.w; ++cx) {
            const uint32_t n = uint32_t(std::min(cell, page.width - cx * cell) * std::min(cell, page.height - cy * cell));
            mean[size_t(cy) * g.w + cx] = uint8_t(sum[size_t(cy) * g.w + cx] / n);
        }
    // The paper around a cell: the lightest cell mean within 2.5 mm.
    const std::vector<uint8_t> paper = MaxAround(mean, g.w, g.h, std::max(2, MmToPixels(2.5, resolution) / cell));
    std::vector<uint8_t> dark(cells, 0);
    for (int32_t cy = 0; cy < g.h; ++cy)
        for (int32_t cx = 0; cx < g.w; ++cx) {
            const size_t c = size_t(cy) * g.w + cx;
            const int32_t px = std::min(cx * cell + cell / 2, page.width - 1), py = std::min(cy * cell + cell / 2, page.height - 1);
            dark[c] = paper[c] - darkest[c] > contrast && !backing(px, py);
        }

    // Each dark cell's box of dark pixels, which the marks are joined by (JoinedMarks).
    std::vector<Blob> box(cells);
    for (int32_t cy = 0; cy < g.h; ++cy)
        for (int32_t cx = 0; cx < g.w; ++cx) {
            const size_t c = size_t(cy) * g.w + cx;
            if (!dark[c]) continue;
            const int32_t level = paper[c] - contrast;
            Blob& d = box[c] = Blob{INT32_MAX, INT32_MAX, -1, -1, 0};
            for (int32_t y = cy * cell; y < std::min(page.height, (cy + 1) * cell); ++y)
                for (int32_t x = cx * cell; x < std::min(page.width, (cx + 1) * cell); ++x)
                    if (page(x, y) < level)
                        d.x0 = std::min(d.x0, x), d.y0 = std::min(d.y0, y), d.x1 = std::max(d.x1, x), d.y1 = std::max(d.y1, y);
        }
    const int32_t gap = JoinGap(resolution), reach = (gap - 1) / cell + 1;  // cells a joined one may lie away
    const double mm = kMmPerInch / resolution;
    std::vector<uint8_t> seen(cells, 0);
    std::vector<int32_t> stack;
    for (size_t start = 0; start < cells; ++start) {
        if (!dark[start] || seen[start]) continue;
        // One dark region: dark cells joined. Its pixels past the margin that are darker
        // than the paper around them are the mark; a region whose pixels within a cell of an
        // edge of the image run along it for 2.5 mm or more is the backing beside the sheet
        // (a line that runs into the edge meets it along its width).
        Blob b{x1, y1, x0 - 1, y0 - 1, 0};
        std::vector<std::pair<int32_t, int32_t>> sides[4];  // its spans along each edge
        int32_t left = g.w, top = g.h, right = -1, bottom = -1;  // its cells
        seen[start] = 1;
        stack.assign(1, int32_t(start));
        while (!stack.empty()) {
            const int32_t c = stack.back();
            stack.pop_back();
            const int32_t cx = c % g.w, cy = c / g.w;
            const Blob& d = box[size_t(c)];
            if (d.y0 < cell) sides[0].push_back({d.x0, d.x1});
            if (d.y1 >= page.height - cell) sides[1].push_back({d.x0, d.x1});
            if (d.x0 < cell) sides[2].push_back({d.y0, d.y1});
            if (d.x1 >= page.width - cell) sides[3].push_back({d.y0, d.y1});
            left = std::min(left, cx), right = std::max(right, cx);
            top = std::min(top, cy), bottom = std::max(bottom, cy);
            const int32_t level = paper[size_t(c)] - contrast;
            for (int32_t y = std::max(y0, d.y0); y <= std::min(y1 - 1, d.y1); ++y)
                for (int32_t x = std::max(x0, d.x0); x <= std::min(x1 - 1, d.x1); ++x)
                    if (page(x, y) < level) {
                        b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
                        b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
                        ++b.ink;
                    }
            for (int32_t ny = std::max(0, cy - reach); ny <= std::min(g.h - 1, cy + reach); ++ny)
                for (int32_t nx = std::max(0, cx - reach); nx <= std::min(g.w - 1, cx + reach); ++nx) {
                    const size_t n = size_t(ny) * g.w + nx;
                    if (!dark[n] || seen[n] || !JoinedMarks(d, box[n], gap)) continue;
                    seen[n] = 1;
                    stack.push_back(int32_t(n));
                }
        }
        int32_t along = 0;
        for (auto& side : sides) along = std::max(along, LongestCover(side));
        if (along * mm >= 2.5 || !b.ink) continue;
        const bool aroundPage = 5 * (right - left + 1) >= 4 * g.w && 5 * (bottom - top + 1) >= 4 * g.h;
        if (aroundPage && FadesFromTheEdges(page, resolution, paper[start], contrast)) continue;
        // A hole's backing shows less dark than ink: it is told by three quarters the contrast.
        const double across = std::max(b.x1 - b.x0 + 1, b.y1 - b.y0 + 1) * mm;
        if (across >= kSmallestMarkMm && !IsPunchedHole(b, page, resolution, contrast * 3 / 4, true)) return true;
    }
    return false;
}
