// The local-mean stage of the second generation against a plain reference: window means
// summed pixel by pixel, each pixel decided with DecidePixel in page order and the
// isolated-pixel rule tested right after the pixel below and right of it. The two
// functions of the stage are checked on their own, and the whole stage in strips of r
// lines and in one strip.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "imagelib/threshold/orvel2_gradient.h"
#include "imagelib/threshold/orvel2_flat_map.h"
#include "imagelib/threshold/orvel2_local_mean.h"
#include "imagelib/threshold/orvel2_plan.h"

namespace {

using namespace orvel2;

uint32_t nextRandom(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// An enlarged page of light paper with dark specks, some alone, some in clumps, and
// region and class maps that mix every code.
struct Stage {
    Geometry g;
    std::vector<uint8_t> buffer, region, classes;
    LocalMeanInput in;

    Stage(uint64_t pixel, uint64_t line, uint32_t res, uint32_t state)
        : g(GeometryOf(pixel, line, ResolutionClassOf(res))), buffer(g.W * g.H), region(g.TW * g.TH),
          classes(g.TW * g.TH)
    {
        for (uint8_t& v : buffer) {
            const uint32_t k = nextRandom(state) % 100;
            v = uint8_t(k < 6 ? nextRandom(state) % 90 : k < 20 ? 90 + nextRandom(state) % 110 : 215 + k % 30);
        }
        for (uint64_t i = 0; i + g.W + 1 < buffer.size(); i += 37)  // clumps
            buffer[i] = buffer[i + 1] = buffer[i + g.W] = 20;
        const uint8_t regions[] = {kFlatFlat, kFlatBackground, kFlatWhite, 0x7F, 60, 140, 200};
        const uint8_t kinds[] = {kClassFlat, kClassStrongEdge, kClassWeakEdge, 0x10};
        for (uint64_t i = 0; i < region.size(); ++i) {
            region[i] = regions[nextRandom(state) % 7];
            classes[i] = kinds[nextRandom(state) % 4];
        }
        in.buffer = buffer.data();
        in.region = region.data();
        in.classMap = classes.data();
        in.rect = {5, 4, int64_t(pixel) - 3, int64_t(line) - 2};
        in.d = 20;
    }

    uint8_t source(int64_t x, int64_t y) const { return buffer[(uint64_t(y) + g.m) * g.W + g.m + uint64_t(x)]; }

    uint8_t mean(int64_t x, int64_t y) const
    {
        uint32_t sum = 0;
        for (uint64_t r = uint64_t(y) + 1; r <= uint64_t(y) + 2 * g.m; ++r)
            for (uint64_t c = uint64_t(x) + 1; c <= uint64_t(x) + 2 * g.m; ++c)
                sum += buffer[r * g.W + c];
        return uint8_t(sum / (g.cell * g.cell));
    }

    std::vector<uint8_t> means(int64_t top, int64_t lines) const
    {
        std::vector<uint8_t> m(g.pixel * uint64_t(lines), 0);
        for (int64_t y = top; y < top + lines; ++y)
            for (int64_t x = in.rect.left; x < in.rect.right; ++x)
                m[uint64_t(y - top) * g.pixel + uint64_t(x)] = mean(x, y);
        return m;
    }

    bool black(const std::vector<uint8_t>& out, int64_t x, int64_t y) const
    {
        return x < 0 || y < 0 || x >= int64_t(g.pixel) || !(out[uint64_t(y) * g.pixel + uint64_t(x)] & 0x80);
    }

    // The stage's result; `cleared` counts the pixels the isolated-pixel rule turned white.
    std::vector<uint8_t> reference(int* cleared = nullptr) const
    {
        const ToneTables tones = ToneTablesFor(in.d);
        const int64_t P = int64_t(g.pixel), L = int64_t(g.line);
        std::vector<uint8_t> out(g.pixel * g.line);
        int count = 0;
        for (int64_t y = 0; y < L; ++y) {
            for (int64_t x = 0; x < P; ++x)
                out[uint64_t(y * P + x)] = source(x, y);
            if (y < in.rect.top || y >= in.rect.bottom)
                continue;
            for (int64_t x = in.rect.left; x < in.rect.right; ++x) {
                const uint64_t cell = (uint64_t(y) / g.r + g.m) * g.TW + uint64_t(x) / g.r + g.m;
                const uint8_t cls = classes[cell];
                const uint8_t* table = cls == kClassStrongEdge ? tones.text : tones.edge;
                out[uint64_t(y * P + x)] = DecidePixel(source(x, y), region[cell], cls, table[mean(x, y)]);
                if (x == in.rect.left || !black(out, x - 1, y - 1))
                    continue;
                bool alone = true;
                for (int64_t dy = -2; dy <= 0; ++dy)
                    for (int64_t dx = -2; dx <= 0; ++dx)
                        alone = alone && ((dx == -1 && dy == -1) || !black(out, x + dx, y + dy));
                if (alone) {
                    out[uint64_t((y - 1) * P + x - 1)] = 255;
                    ++count;
                }
            }
        }
        if (cleared)
            *cleared = count;
        return out;
    }
};

struct PageCase {
    uint64_t pixel, line;
    uint32_t res;
};
// Cells of 8 to 20 pixels; page sizes that are no multiple of r.
const PageCase kPages[] = {{47, 33, 150}, {61, 45, 300}, {70, 52, 400}, {83, 40, 800}};

TEST(Orvel2LocalMean, AroundPixelValueGivesTheWindowMeans)
{
    uint32_t state = 7;
    for (const PageCase& c : kPages) {
        const Stage s(c.pixel, c.line, c.res, nextRandom(state));
        const int64_t top = 3, lines = int64_t(c.line) - 7;
        std::vector<uint32_t> columns(s.g.W);
        std::vector<uint8_t> means(c.pixel * uint64_t(lines), 0);
        AroundPixelValue(s.buffer.data(), s.g, top, lines, s.in.rect.left, s.in.rect.right, columns.data(),
                         means.data());
        EXPECT_EQ(means, s.means(top, lines)) << c.res << " dpi";
    }
}

TEST(Orvel2LocalMean, ProcessThresholdFastDecidesAsTheReference)
{
    uint32_t state = 11;
    for (const PageCase& c : kPages) {
        const Stage s(c.pixel, c.line, c.res, nextRandom(state));
        int cleared = 0;
        const std::vector<uint8_t> want = s.reference(&cleared);
        ASSERT_GT(cleared, 0) << "the fixture has no isolated black pixel";
        // Rows outside the paper as the reference copied them; the paper in two strips.
        std::vector<uint8_t> out = want;
        const int64_t top = s.in.rect.top, bottom = s.in.rect.bottom, split = top + 9;
        std::fill(out.begin() + top * int64_t(c.pixel), out.begin() + bottom * int64_t(c.pixel), 0xA5);
        const ToneTables tones = ToneTablesFor(s.in.d);
        ProcessThresholdFast(s.in, s.g, tones, s.means(top, split - top).data(), top, split - top, out.data());
        ProcessThresholdFast(s.in, s.g, tones, s.means(split, bottom - split).data(), split, bottom - split,
                             out.data());
        EXPECT_EQ(out, want) << c.res << " dpi";
    }
}

// Strips of r lines (the least room) and the whole paper in one strip.
TEST(Orvel2LocalMean, DecisionInStripsAndWholeMatchesTheReference)
{
    uint32_t state = 5;
    for (const PageCase& c : kPages) {
        Stage s(c.pixel, c.line, c.res, nextRandom(state));
        const std::vector<uint8_t> want = s.reference();
        for (const uint64_t rows : {2 * s.g.m + 1 + s.g.r, s.g.H + 2 * s.g.m + 1}) {
            std::vector<uint8_t> room(4 * s.g.W * rows);
            s.in.strip = room.data();
            s.in.stripBytes = room.size();
            std::vector<uint8_t> out(c.pixel * c.line, 0xA5);
            ASSERT_TRUE(LocalMeanDecision(s.in, s.g, out.data()));
            EXPECT_EQ(out, want) << c.res << " dpi, " << StripLines(s.g, room.size()) << " lines a strip";
        }
        s.in.stripBytes = 4 * s.g.W * (2 * s.g.m + s.g.r);
        std::vector<uint8_t> out(c.pixel * c.line);
        EXPECT_FALSE(LocalMeanDecision(s.in, s.g, out.data())) << "room for less than r lines";
    }
}

}  // namespace
