// Small open-book spreads for the book-scan tests: paper either side of a binding,
// darkened towards it, with blocks of "words" on each page.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

struct Spread {
    int width = 400, height = 280;
    int channels = 1;                        // 1 gray, 3 RGB
    uint8_t paper[3] = {215, 215, 215};
    double binding = 200.5;                  // the binding's column (or row when flat)
    double depth = 0.4, reach = 15;          // the shadow: paper x (1 - depth e^(-d / reach))
    bool flat = false;                       // the binding runs left to right
    bool nearText = true, farText = true;    // words on the page before / after the binding
    int farMark = 0;                         // > 0: only one word this long on the far page, by the binding
};

// Row-major pixels of the spread, channels bytes each.
inline std::vector<uint8_t> MakeSpread(const Spread& s)
{
    std::vector<uint8_t> px(size_t(s.width) * s.height * s.channels);
    const int across = s.flat ? s.height : s.width, along = s.flat ? s.width : s.height;
    uint32_t state = 12345;
    auto next = [&] { return (state = state * 1103515245u + 12345u) >> 16; };
    // Ink, in the frame where the binding runs down: a word per (line, slot).
    std::vector<uint8_t> ink(size_t(across) * along, 0);
    auto word = [&](int u0, int u1, int v0) {
        for (int v = v0; v < v0 + 5 && v < along; ++v)
            for (int u = u0; u < u1 && u < across; ++u) ink[size_t(v) * across + u] = 1;
    };
    const int bind = int(s.binding);
    for (int page = 0; page < 2; ++page) {
        const int first = page ? bind + 20 : 20, last = page ? across - 20 : bind - 20;
        if (page ? !s.farText : !s.nearText) continue;
        if (page && s.farMark) {
            word(bind + 8, bind + 8 + s.farMark, along / 2);
            continue;
        }
        for (int v = 24; v + 24 < along; v += 12)
            for (int u = first; u < last;) {
                const int len = 6 + int(next() % 18);
                word(u, u + len < last ? u + len : last, v);
                u += len + 5;
            }
    }
    for (int v = 0; v < along; ++v)
        for (int u = 0; u < across; ++u) {
            const double keep = 1 - s.depth * std::exp(-std::fabs(u + 0.5 - s.binding) / s.reach);
            const int x = s.flat ? v : u, y = s.flat ? u : v;
            uint8_t* p = &px[(size_t(y) * s.width + x) * s.channels];
            for (int c = 0; c < s.channels; ++c)
                p[c] = ink[size_t(v) * across + u] ? 30 : uint8_t(std::lround(s.paper[c] * keep));
        }
    return px;
}

// RGB pixels repacked as four-byte pixels, the colour from byte lead on, the pad byte set
// to pad.
inline std::vector<uint8_t> FourBytePixels(const std::vector<uint8_t>& rgb, int lead, uint8_t pad)
{
    const size_t n = rgb.size() / 3;
    std::vector<uint8_t> out(n * 4, pad);
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) out[i * 4 + lead + c] = rgb[i * 3 + c];
    return out;
}
