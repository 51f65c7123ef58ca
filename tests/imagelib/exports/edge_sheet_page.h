// An upright sheet on a dark backing at 200 dpi with its content near one edge: the page
// the crop roads are tried on at the image's border. The sheet lies a given number of
// pixels inside the image at that edge (0: at the image's border, the sheet going on past
// it), centred at the others. Near the edge the content NearEdge says (a light shaded box
// 10 to 40 pixels in over the middle of the edge, a line of dark letters on each side of
// it); text further in. The paper carries
// a faint pattern of its own, so that a crop is found in the page to a pixel. Box and ink
// have values nothing else on the page has: a crop holds them all when it holds as many
// of each.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

enum class Edge { kTop, kLeft, kRight, kBottom };

struct EdgeSheetPage {
    static constexpr int kDpi = 200;
    int width = 0, height = 0, channels = 1;
    int sheetX = 0, sheetY = 0, sheetWidth = 0, sheetHeight = 0;  // the sheet in the image
    std::vector<uint8_t> pixels;  // tight rows

    const uint8_t* pixel(int x, int y) const { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels)]; }
    uint8_t* pixel(int x, int y) { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels)]; }
};

// The page's colours: backing, box and ink by mode; the paper is `kPaper` plus a pattern.
struct EdgeSheetInks {
    std::array<uint8_t, 3> backing, box, ink, paper;
};
inline const EdgeSheetInks& InksOf(bool colour)
{
    static const EdgeSheetInks gray{{30, 30, 30}, {180, 180, 180}, {40, 40, 40}, {218, 218, 218}};
    static const EdgeSheetInks tinted{{30, 30, 30}, {200, 180, 160}, {40, 40, 70}, {224, 218, 210}};
    return colour ? tinted : gray;
}

// Pixels of `page` (or of a crop of it, `count` pixels of `channels` bytes) of exactly `c`.
inline int64_t CountOf(const uint8_t* p, int64_t count, int channels, const std::array<uint8_t, 3>& c)
{
    int64_t n = 0;
    for (int64_t i = 0; i < count; ++i, p += channels) n += std::equal(p, p + channels, c.begin());
    return n;
}

// The image's and the sheet's sizes in pixels.
struct EdgeSheetShape {
    int imageWidth = 700, imageHeight = 900;
    int sheetWidth = 500, sheetHeight = 700;
};

// The lines of text further in: letters 30 rows high, a line every 60 rows from the
// sheet's row 100 to 100 rows above its bottom.
constexpr int kTextTop = 100, kTextPitch = 60, kLetterHeight = 30;

// A page row through the middle of the line of text nearest the sheet's middle (at a
// side edge, through the box too).
inline int TextLineRow(const EdgeSheetPage& page)
{
    return page.sheetY + kTextTop + kTextPitch * std::max(0, (page.sheetHeight / 2 - kTextTop) / kTextPitch) +
           kLetterHeight / 2;
}

// What lies near the edge: the light box with a line of letters on each side of it, a
// line of dark letters whose foot is `depth` pixels in, or a dark rule 6 pixels wide
// `depth` pixels in.
struct NearEdge {
    enum Kind { kBoxAndLetters, kLetters, kRule } kind = kBoxAndLetters;
    int depth = 10;
};

inline EdgeSheetPage MakeEdgeSheetPage(Edge edge, int gap, bool colour, NearEdge near = {},
                                       const EdgeSheetShape& shape = {})
{
    EdgeSheetPage page;
    page.width = shape.imageWidth, page.height = shape.imageHeight, page.channels = colour ? 3 : 1;
    page.sheetWidth = shape.sheetWidth, page.sheetHeight = shape.sheetHeight;
    page.sheetX = (page.width - page.sheetWidth) / 2, page.sheetY = (page.height - page.sheetHeight) / 2;
    if (edge == Edge::kTop) page.sheetY = gap;
    if (edge == Edge::kBottom) page.sheetY = page.height - page.sheetHeight - gap;
    if (edge == Edge::kLeft) page.sheetX = gap;
    if (edge == Edge::kRight) page.sheetX = page.width - page.sheetWidth - gap;
    const EdgeSheetInks& inks = InksOf(colour);
    page.pixels.resize(size_t(page.width) * size_t(page.height) * size_t(page.channels));
    auto paint = [&](int x, int y, const std::array<uint8_t, 3>& c, int add) {
        uint8_t* p = page.pixel(x, y);
        for (int k = 0; k < page.channels; ++k) p[k] = uint8_t(c[size_t(k)] + add);
    };
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) paint(x, y, inks.backing, 0);
    // The paper's pattern: 0..4 added, a hash of the place on the sheet.
    for (int y = 0; y < page.sheetHeight; ++y)
        for (int x = 0; x < page.sheetWidth; ++x) {
            uint32_t h = uint32_t(y) * 7919u + uint32_t(x) * 104729u;
            h ^= h >> 15, h *= 0x2c1b3c6du, h ^= h >> 12;
            paint(page.sheetX + x, page.sheetY + y, inks.paper, int(h % 5));
        }
    // Sheet coordinates from (along the edge, in from the edge).
    const bool acrossRows = edge == Edge::kTop || edge == Edge::kBottom;
    const int along = acrossRows ? page.sheetWidth : page.sheetHeight;
    auto at = [&](int s, int d, const std::array<uint8_t, 3>& c) {
        int x = s, y = d;
        if (edge == Edge::kBottom) y = page.sheetHeight - 1 - d;
        if (edge == Edge::kLeft) x = d, y = s;
        if (edge == Edge::kRight) x = page.sheetWidth - 1 - d, y = s;
        paint(page.sheetX + x, page.sheetY + y, c, 0);
    };
    // A hollow letter of `size` at (s, d), strokes 3 pixels wide.
    auto letter = [&](int s0, int d0, int sizeAlong, int sizeIn, auto put) {
        for (int d = 0; d < sizeIn; ++d)
            for (int s = 0; s < sizeAlong; ++s)
                if (s < 3 || d < 3 || s >= sizeAlong - 3 || d >= sizeIn - 3) put(s0 + s, d0 + d);
    };
    auto ink = [&](int a, int b) { at(a, b, inks.ink); };
    if (near.kind == NearEdge::kBoxAndLetters) {
        for (int d = near.depth; d < near.depth + 30; ++d)
            for (int s = along * 3 / 10; s < along * 7 / 10; ++s) at(s, d, inks.box);
        for (int s = along * 12 / 100; s + 20 <= along * 3 / 10 - 6; s += 30) letter(s, near.depth, 20, 30, ink);
        for (int s = along * 7 / 10 + 10; s + 20 <= along * 88 / 100; s += 30) letter(s, near.depth, 20, 30, ink);
    } else if (near.kind == NearEdge::kLetters) {
        for (int s = along / 6; s + 20 <= along * 5 / 6; s += 30) letter(s, near.depth, 20, 30, ink);
    } else {
        for (int d = near.depth; d < near.depth + 6; ++d)
            for (int s = along / 3; s < along * 2 / 3; ++s) ink(s, d);
    }
    // Lines of text further in, as the page reads.
    for (int y = kTextTop; y + kLetterHeight <= page.sheetHeight - kTextTop; y += kTextPitch)
        for (int x = 100; x + 20 <= page.sheetWidth - 100; x += 30)
            letter(x, y, 20, kLetterHeight, [&](int a, int b) { paint(page.sheetX + a, page.sheetY + b, inks.ink, 0); });

    return page;
}

// The page mirrored left to right, as the rear of a duplex sheet shows it.
inline EdgeSheetPage Mirrored(const EdgeSheetPage& front)
{
    EdgeSheetPage rear = front;
    rear.sheetX = front.width - front.sheetX - front.sheetWidth;
    for (int y = 0; y < front.height; ++y)
        for (int x = 0; x < front.width; ++x)
            std::copy_n(front.pixel(front.width - 1 - x, y), front.channels, rear.pixel(x, y));
    return rear;
}
