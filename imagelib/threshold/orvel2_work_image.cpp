/*
 * Turns a colour or gray page into the gray buffer and its thumbnail, then measures the paper's
 * tone levels on that gray copy. WorkImageStage2 drives it: it settles the channel, lets g.r
 * choose the builder, and hands the filled buffer to the histogram code, so the levels describe
 * the chosen channel and not the source colours. The builders share one row writer, and the
 * reduced thumbnails are summed from the buffer, not from the source. Rows above and below the
 * page are not written here. The picked channel also changes the engine state that other code
 * shares.
 */
#include "imagelib/threshold/orvel2_work_image.h"

#include "imagelib/threshold/engine_state.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace orvel2 {
namespace {

// Turns one source pixel into one gray byte. One-byte pixels ignore both offset and channel.
struct PixelReader {
    int bytes = 1;
    int offset = 0;
    int channel = 0;  // 0 mix, 1..3 a colour byte

    uint8_t operator()(const uint8_t* p) const
    {
        if (bytes == 1)
            return *p;
        p += offset;
        if (channel)
            return p[channel - 1];
        // The weights add up to 10, so white stays 255 and the byte cannot overflow: bytes 200,
        // 100, 50 give (600 + 600 + 50) / 10 = 125.
        return static_cast<uint8_t>((3 * p[0] + 6 * p[1] + p[2]) / 10);
    }
};

PixelReader readerOf(const ColourSource& src, int channel)
{
    PixelReader rd;
    rd.bytes = src.bitsPerPixel < 24 ? 1 : src.bitsPerPixel / 8;
    // A leading pad byte can exist only in four-byte pixels, so padFirst has no effect on 24-bit
    // pages.
    rd.offset = (rd.bytes == 4 && src.padFirst) ? 1 : 0;
    rd.channel = channel;
    return rd;
}

// One page row in gray into `row` (stride W) with m replicated pixels on each side.
// The reader and the sizes are copies: the byte stores could otherwise alias them and
// force a reload every pixel.
void writeRow(uint8_t* row, const uint8_t* srcRow, PixelReader rd, uint64_t pixel, uint64_t m)
{
    uint8_t* page = row + m;
    if (rd.bytes == 1)
        std::memcpy(page, srcRow, pixel);
    else
        for (uint64_t x = 0; x < pixel; ++x)
            page[x] = rd(srcRow + x * rd.bytes);
    // Both margins repeat the outermost page pixels, which must be written first; the row needs at
    // least one pixel.
    std::memset(row, page[0], m);
    std::memset(page + pixel, page[pixel - 1], m);
}

template <uint64_t R>
void addCells(uint32_t* sums, const uint8_t* row, uint64_t cols)
{
    for (uint64_t j = 0; j < cols; ++j, row += R) {
        uint32_t s = 0;
        for (uint64_t dx = 0; dx < R; ++dx)
            s += row[dx];
        // One call adds a single line of the block, so the caller clears sums and calls this R
        // times per thumbnail row.
        sums[j] += s;
    }
}

// Every R x R block of the buffer's page area becomes one thumbnail cell (truncated
// mean); the page's last line % R rows and pixel % R columns belong to no cell.
template <uint64_t R>
void buildReduced(uint8_t* buffer, const ColourSource& src, uint8_t* thumbnail, const Geometry& g,
                  int channel)
{
    const PixelReader rd = readerOf(src, channel);
    const uint64_t cols = g.pixel / R, groups = g.line / R;
    std::vector<uint32_t> sums(cols);
    // All page lines are written before any cell is summed, including the last ones that belong to
    // no cell.
    for (uint64_t y = 0; y < g.line; ++y)
        writeRow(buffer + (g.m + y) * g.W, src.data + y * src.stride, rd, g.pixel, g.m);
    for (uint64_t i = 0; i < groups; ++i) {
        std::fill(sums.begin(), sums.end(), 0);
        for (uint64_t dy = 0; dy < R; ++dy)
            addCells<R>(sums.data(), buffer + (g.m + i * R + dy) * g.W + g.m, cols);
        uint8_t* trow = thumbnail + (g.m + i) * g.TW;
        // The division drops the fraction: a 3 x 3 block summing to 1000 gives 1000 / 9 = 111.
        for (uint64_t j = 0; j < cols; ++j)
            trow[g.m + j] = static_cast<uint8_t>(sums[j] / (R * R));
        // A page narrower than R has no cells, hence no edge value to repeat into the margins.
        if (cols) {
            std::memset(trow, trow[g.m], g.m);
            std::memset(trow + g.m + cols, trow[g.m + cols - 1], g.m);
        }
    }
}

}  // namespace

void BuildWorkImage2(uint8_t* buffer, const ColourSource& src, uint8_t* thumbnail, const Geometry& g,
                     int channel)
{
    buildReduced<2>(buffer, src, thumbnail, g, channel);
}

void BuildWorkImage3(uint8_t* buffer, const ColourSource& src, uint8_t* thumbnail, const Geometry& g,
                     int channel)
{
    buildReduced<3>(buffer, src, thumbnail, g, channel);
}

void BuildWorkImage4(uint8_t* buffer, const ColourSource& src, uint8_t* thumbnail, const Geometry& g,
                     int channel)
{
    buildReduced<4>(buffer, src, thumbnail, g, channel);
}

void BuildMarginImage(uint8_t* buffer, const ColourSource& src, uint8_t* thumbnail, const Geometry& g,
                      int channel)
{
    const PixelReader rd = readerOf(src, channel);
    for (uint64_t y = 0; y < g.line; ++y) {
        uint8_t* row = buffer + (g.m + y) * g.W;
        writeRow(row, src.data + y * src.stride, rd, g.pixel, g.m);
        // Copies the margins along with the page, which is why both images need the same row
        // length here.
        std::memcpy(thumbnail + (g.m + y) * g.TW, row, g.W);
    }
}

int PickChannel(const ColourSource& src, const orvel::PaperRect& rect, LevelList& B)
{
    const PixelReader rd = readerOf(src, 0);
    // Three histograms, one per colour byte, from every second pixel of every fourth row; the mix
    // is not used.
    LevelHistogram H[3] = {};
    for (int64_t y = rect.top; y < rect.bottom; y += 4) {
        const uint8_t* row = src.data + uint64_t(y) * src.stride + rd.offset;
        for (int64_t x = rect.left; x < rect.right; x += 2)
            for (int c = 0; c < 3; ++c)
                ++H[c][row[x * rd.bytes + c]];
    }
    const uint32_t n = static_cast<uint32_t>((rect.right - rect.left) >> 1);
    int32_t level[3], p0[3], p1[3];
    for (int c = 0; c < 3; ++c) {
        LevelList peaks = {};
        const int found = FindChannelPeaks(H[c], n, peaks, B);
        if (found > 2)
            return 0;
        // Starts from the first peak and moves to an equal or higher one whose B entry lies at
        // least 16 above it. With peaks 60 and 200, B[1] = 220 gives level 200, while B[1] = 210
        // leaves 60.
        level[c] = peaks[0];
        for (int i = 0; i < found; ++i)
            if (peaks[i] >= level[c] && B[i] - peaks[i] >= 16)
                level[c] = peaks[i];
        p0[c] = peaks[0];
        p1[c] = peaks[1];
    }
    auto apart = [](int32_t a, int32_t b) { return std::abs(a - b) > 15; };
    // A channel wins when its level is more than 20 above both others and those two agree within
    // 15 on both peaks. Levels 220, 190 and 195 can pick channel 1. No two channels can satisfy
    // this, so the loop order does not matter.
    for (int c = 0; c < 3; ++c) {
        const int a = (c + 1) % 3, b = (c + 2) % 3;
        if (level[c] > level[a] + 20 && level[c] > level[b] + 20 && !apart(p0[a], p0[b]) &&
            !apart(p1[a], p1[b]))
            return c + 1;
    }
    return 0;
}

uint32_t WorkImageStage2(uint8_t* buffer, ColourSource src, uint8_t* thumbnail, const Geometry& g,
                         const orvel::PaperRect& rect, uint8_t background, LevelList& A, LevelList& B,
                         PaperLevels& levels, uint32_t& count)
{
    int channel = std::min(src.filter, 3);
    if ((src.bitsPerPixel == 24 || src.bitsPerPixel == 32) && channel == 0) {
        channel = PickChannel(src, rect, B);
        // Adds to the shared value instead of setting it, so further runs add up unless the
        // threshold is set anew in between.
        if (channel)
            orvel::engineState().engineDyThreshold += 5;
    }
    switch (g.r) {
    case 1: BuildMarginImage(buffer, src, thumbnail, g, channel); break;
    case 2: BuildWorkImage2(buffer, src, thumbnail, g, channel); break;
    case 3: BuildWorkImage3(buffer, src, thumbnail, g, channel); break;
    case 4: BuildWorkImage4(buffer, src, thumbnail, g, channel); break;
    // The class above 750 dpi reduces by 6, built like the others: a 1:1 copy would
    // not fit the thumbnail's rows.
    default: buildReduced<6>(buffer, src, thumbnail, g, channel); break;
    }

    // The paper area of the page inside the buffer's margins; the bottom margin is
    // not filled yet, so the page's own height bounds the rows.
    orvel::SourcePage page;
    page.data = buffer + g.m * g.W + g.m;
    page.pixel = int64_t(g.pixel);
    page.line = int64_t(g.line);
    page.stride = int64_t(g.W);
    static_assert(kLevelBins == orvel::kBandedHistogramBins, "one histogram for both");
    LevelHistogram H;
    // Must follow the builders, since it reads the buffer they filled; H and count then feed
    // HistogramLevels.
    count = orvel::GetBandedPaperMean(page, rect, background, H, levels.grayLevel);
    HistogramLevels(H, count, A, B, background, levels);
    return kProcessMethod;
}

}  // namespace orvel2
