// Rendered text pages with uneven shading and a known ground truth: dark glyphs made
// of strokes on paper whose brightness falls off across the page, plus a little noise.
#pragma once

#include <cstdint>
#include <vector>

#include "veltro/nidata.h"

struct TextPage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> gray;   // width x height
    std::vector<uint8_t> truth;  // 1 where a glyph is (black)
};

// `salt` varies the glyphs; shading runs from `bright` at the top left to `dim` at the
// bottom right. `scale` sizes glyphs, strokes and spacing for pages scanned at
// scale x 200 dpi.
inline TextPage RenderTextPage(int width, int height, uint32_t salt, int bright = 235, int dim = 150,
                               double scale = 1.0)
{
    TextPage p;
    p.width = width;
    p.height = height;
    p.gray.resize(size_t(width) * height);
    p.truth.assign(size_t(width) * height, 0);
    uint32_t rng = salt * 2654435761u + 1;
    auto next = [&] {
        rng = rng * 1664525u + 1013904223u;
        return rng >> 8;
    };
    auto paper = [&](int x, int y) {
        // A falling gradient plus a soft shadow band across the right third.
        const double t = (double(x) / width + double(y) / height) / 2;
        const double band = x > width * 2 / 3 ? 25.0 * (x - width * 2 / 3) / (width / 3 + 1) : 0.0;
        return bright + (dim - bright) * t - band;
    };
    auto stroke = [&](int x0, int y0, int w, int h) {
        for (int y = y0; y < y0 + h && y < height; ++y)
            for (int x = x0; x < x0 + w && x < width; ++x)
                p.truth[size_t(y) * width + x] = 1;
    };
    auto scaled = [&](int v) { return int(v * scale + 0.5); };
    const int glyphW = scaled(12), glyphH = scaled(18), lineGap = scaled(34), margin = scaled(40);
    const int sw = scaled(2), gap = scaled(4);
    for (int top = margin; top + glyphH < height - margin; top += lineGap) {
        for (int left = margin; left + glyphW < width - margin; left += glyphW + gap) {
            if (next() % 7 == 0)
                continue;  // word gap
            const uint32_t shape = next();
            if (shape & 1) stroke(left, top, sw, glyphH);                      // left stem
            if (shape & 2) stroke(left + glyphW - sw, top, sw, glyphH);        // right stem
            if (shape & 4) stroke(left, top, glyphW, sw);                      // top bar
            if (shape & 8) stroke(left, top + glyphH / 2 - sw / 2, glyphW, sw);  // middle bar
            if (shape & 16) stroke(left, top + glyphH - sw, glyphW, sw);       // bottom bar
            if (!(shape & 31)) stroke(left + gap, top + gap, gap, glyphH - 2 * gap);  // dot-like
        }
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * width + x;
            const double base = paper(x, y);
            const double ink = 0.45 * base;
            const int noise = int(next() % 17) - 8;
            const int v = int(p.truth[i] ? ink : base) + noise;
            p.gray[i] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    }
    return p;
}

// A record as the SANE backend fills it for a lineart page at `res` dpi.
inline NIDATA LineartRecord(uint32_t width, uint32_t height, uint32_t bytesPerLine, uint16_t res,
                            uint8_t bits = 8)
{
    NIDATA ni{};
    ni.InImage.ScanMode = bits == 8 ? kModeGray : bits == 24 ? kModeRGB : kModeRGBPad;
    ni.InImage.BitsPerPixel = bits;
    ni.InImage.SamplePerPixel = bits == 8 ? 1 : bits == 24 ? 3 : 4;
    ni.InImage.Pixel = width;
    ni.InImage.Line = height;
    ni.InImage.BytesPerLine = bytesPerLine;
    ni.InImage.XRes = ni.InImage.YRes = res;
    ni.OutImage.OutMode = 1;
    ni.OutImage.BW.Mode = 1;
    ni.OutImage.BW.BWThreshold = 128;
    ni.OutImage.BW.DyThreshold = 20;
    ni.OutImage.BW.BytesPerLine = uint16_t(width / 8);
    return ni;
}

// Share of the pixels in the first `width` columns whose 1-bit value (set = white)
// matches the truth.
inline double AgreementWithTruth(const TextPage& page, const uint8_t* bits, int bytesPerLine, int width)
{
    size_t agree = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool white = bits[size_t(y) * bytesPerLine + x / 8] >> (7 - x % 8) & 1;
            agree += white != bool(page.truth[size_t(y) * page.width + x]);
        }
    return double(agree) / (double(width) * page.height);
}
