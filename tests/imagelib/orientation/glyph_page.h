// A gray page of digit-2 glyphs (the template chain filled) in rows of text, upright or turned by 180 degrees.
#pragma once
#include <cstdint>
#include <vector>

#include "imagelib/orientation/template_db.h"

inline std::vector<uint8_t> DigitPage(int width, int height, bool turned, int glyphHeight = 40)
{
    std::vector<uint8_t> page(size_t(width) * height, 235);
    const CPRTemplateSource& two = CPRTemplateSourceAt(kArial2);
    const int glyphWidth = glyphHeight * 7 / 10;
    // Inside test of the closed chain (even-odd), on the 100 x 100 grid.
    auto inside = [&](double gx, double gy) {
        bool in = false;
        for (int k = 0; k < kCPRPathWindows - 1; ++k) {
            const double x0 = two.centres[k][0], y0 = two.centres[k][1];
            const double x1 = two.centres[k + 1][0], y1 = two.centres[k + 1][1];
            if ((y0 > gy) != (y1 > gy) && gx < x0 + (gy - y0) * (x1 - x0) / (y1 - y0)) in = !in;
        }
        return in;
    };
    for (int top = 60; top + glyphHeight < height - 60; top += glyphHeight * 2)
        for (int left = 60; left + glyphWidth < width - 60; left += glyphWidth * 3 / 2)
            for (int y = 0; y <= glyphHeight; ++y)
                for (int x = 0; x <= glyphWidth; ++x)
                    if (inside((x + 0.5) * 99.0 / glyphWidth, (y + 0.5) * 99.0 / glyphHeight))
                        page[size_t(top + y) * width + left + x] = 20;
    if (turned)
        for (size_t i = 0, j = page.size() - 1; i < j; ++i, --j) std::swap(page[i], page[j]);
    return page;
}
