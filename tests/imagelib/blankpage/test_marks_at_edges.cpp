// A short line of text near an edge of the page and its exact mirror near the opposite
// edge, in 8, 24 and 1 bit, judged by both methods of blank_page2: in the margin band the
// histogram method checks for a header or a footer, across the edge of the interior its
// information points are taken from, and inside it. Every page is content, so no verdict
// can differ from its mirror's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "imagelib/blankpage/blank_page.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kSide = 720, kDpi = 300;  // the 25 samples of margin round a middle of 70
constexpr int32_t kGlyph = 24, kStroke = 3;
constexpr uint8_t kInk = 40;

// The text's near side, in pixels from the edge: a header or footer 5 and 7 mm in, lines
// across the interior's edge (150 pixels in) and one starting on it, and one inside.
constexpr int32_t kPositions[] = {60, 80, 132, 136, 144, 150, 156, 200};

// Paper of level 226 to 230 with ten glyphs in a line, its near side `at` pixels below the
// top edge (a column: right of the left edge); none for `at` < 0.
Bytes TextPage(int32_t at, bool column)
{
    Bytes px(size_t(kSide) * kSide);
    uint32_t noise = 12345;
    uint8_t* p = px.data();
    for (size_t i = 0; i < px.size(); ++i) {
        noise = noise * 1103515245u + 12345u;
        p[i] = uint8_t(226 + (noise >> 16) % 5);
    }
    const int32_t w = kGlyph * 3 / 5;
    for (int32_t i = 0; at >= 0 && i < 10; ++i) {
        const int32_t along = kSide / 3 + i * (w + kGlyph / 3);
        // Glyph-local rectangle, x along the line and y across it.
        auto fill = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
            for (int32_t y = y0; y < y1; ++y)
                for (int32_t x = x0; x < x1; ++x)
                    p[column ? size_t(along + x) * kSide + at + y : size_t(at + y) * kSide + along + x] = kInk;
        };
        fill(0, 0, kStroke, kGlyph);
        fill(w - kStroke, 0, w, kGlyph);
        if (i % 3) continue;  // a letter of two stems; every third glyph like a digit 8
        fill(0, 0, w, kStroke);
        fill(0, kGlyph / 2, w, kGlyph / 2 + kStroke);
        fill(0, kGlyph - kStroke, w, kGlyph);
    }
    return px;
}

// The page turned over top to bottom (a line) or left to right (a column).
Bytes Mirror(const Bytes& px, bool column)
{
    Bytes out(px.size());
    for (int32_t y = 0; y < kSide; ++y) {
        const uint8_t* row = px.data() + size_t(y) * kSide;
        if (column)
            std::reverse_copy(row, row + kSide, out.data() + size_t(y) * kSide);
        else
            std::copy(row, row + kSide, out.data() + size_t(kSide - 1 - y) * kSide);
    }
    return out;
}

struct Depth {
    const char* name;
    uint8_t bits, scanMode;
};
const Depth kDepths[] = {{"gray", 8, kModeGray}, {"colour", 24, kModeRGB}, {"bw", 1, kModeBW}};

// 0 the histogram method; else the code-size method with this reference, in bytes, above
// the 281 a blank page of the table's size comes to.
struct Method {
    const char* name;
    uint32_t reference;
};
const Method kMethods[] = {{"histogram", 0}, {"code_size", 300}};

// The page at the depth: the gray page as it is, its gray in each of R, G and B, or its
// bits (a set bit light); and the stride of its rows.
Bytes AtDepth(const Bytes& gray, const Depth& d, int32_t* stride)
{
    const uint8_t* g = gray.data();
    if (d.bits == 8) {
        *stride = kSide;
        return gray;
    }
    Bytes page;
    if (d.bits == 24) {
        *stride = 3 * kSide;
        page.resize(gray.size() * 3);
        uint8_t* rgb = page.data();
        for (size_t i = 0; i < gray.size(); ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = g[i];
        return page;
    }
    *stride = (kSide + 7) / 8;
    page.assign(size_t(*stride) * kSide, 0);
    uint8_t* bits = page.data();
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x)
            if (g[size_t(y) * kSide + x] >= 128) bits[size_t(y) * *stride + x / 8] |= uint8_t(0x80 >> (x % 8));
    return page;
}

// The verdict of each method on the page.
std::vector<int32_t> Judge(const Bytes& gray, const Depth& d)
{
    int32_t stride = 0;
    const Bytes page = AtDepth(gray, d, &stride);
    NIDATA ni{};
    ni.InImage.XRes = ni.InImage.YRes = kDpi;
    ni.InImage.ScanMode = d.scanMode;
    ni.InImage.BytesPerLine = uint32_t(stride);
    ni.InImage.BackgroundColor = 255;
    std::vector<int32_t> verdicts;
    for (const Method& m : kMethods) {
        ni.OutImage.RefBlankSize = m.reference;
        verdicts.push_back(blank_page2(page.data(), stride, kSide, kSide, kDpi, d.bits, 10, 1.0, &ni));
    }
    return verdicts;
}

class MarksAtEdges : public testing::TestWithParam<Depth> {};

TEST_P(MarksAtEdges, TextAndItsMirrorAreContent)
{
    const Depth& depth = GetParam();
    const std::vector<int32_t> blank = Judge(TextPage(-1, false), depth);
    for (size_t k = 0; k < blank.size(); ++k)
        EXPECT_EQ(blank[k], kBlankBlank) << kMethods[k].name << ": the page without text";
    for (bool column : {false, true})
        for (int32_t at : kPositions) {
            const Bytes page = TextPage(at, column);
            const std::vector<int32_t> near = Judge(page, depth), far = Judge(Mirror(page, column), depth);
            for (size_t k = 0; k < near.size(); ++k)
                EXPECT_TRUE(near[k] == kBlankNotBlank && far[k] == kBlankNotBlank)
                    << kMethods[k].name << ": a " << (column ? "column " : "line ") << at << " px from the "
                    << (column ? "left and right" : "top and bottom") << " edges: " << near[k] << " and " << far[k]
                    << " (0 content, 1 blank)";
        }
}

// The backing's rim along the left edge, 2.2 mm deep, and a large ring-like glyph
// (3.4 mm, strokes 0.85 mm) `gap` pixels right of it: more than a millimetre apart, it is
// a mark of its own, not part of the backing, and its exact mirror too, to the histogram
// method, which takes the rim for the backing (the code-size method's reference here
// passes a few bytes of code, which the part of the glyph past the margin comes near).
TEST_P(MarksAtEdges, GlyphBesideTheBackingsRimIsContent)
{
    const Depth& depth = GetParam();
    for (int32_t gap = 13; gap <= 17; ++gap) {
        Bytes page = TextPage(-1, false);
        auto fill = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
            for (int32_t y = y0; y < y1; ++y) std::fill_n(page.data() + size_t(y) * kSide + x0, x1 - x0, uint8_t(50));
        };
        constexpr int32_t kRim = 26, kRing = 40, kRingStroke = 10;
        fill(0, 0, kRim, kSide);
        const int32_t x = kRim + gap, y = kSide / 2;
        fill(x, y, x + kRing, y + kRingStroke), fill(x, y + kRing - kRingStroke, x + kRing, y + kRing);
        fill(x, y, x + kRingStroke, y + kRing), fill(x + kRing - kRingStroke, y, x + kRing, y + kRing);
        const int32_t near = Judge(page, depth)[0], far = Judge(Mirror(page, true), depth)[0];
        EXPECT_TRUE(near == kBlankNotBlank && far == kBlankNotBlank)
            << "the glyph " << gap << " px from the rim by the left and right edges: " << near << " and " << far
            << " (0 content, 1 blank)";
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, MarksAtEdges, testing::ValuesIn(kDepths),
                         [](const testing::TestParamInfo<Depth>& i) { return std::string(i.param.name); });

}  // namespace
