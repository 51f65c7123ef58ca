// Tone table: contrast first moves the stretch points (or, when lowered, squeezes the
// result afterwards), then brightness shifts, then the gamma curve bends the table.
#include "imagelib/services/tone_table.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Stretches shadow S'..255-R' onto 0..255; R' or S' below 0 extend the range.
void stretch(uint8_t (&t)[256], int S, int R)
{
    const int u = 255 - S - R;  // positive wherever it divides
    for (int i = 0; i < 256; ++i) {
        int v;
        if (S >= 0 && R >= 0) {
            if (i < S)
                v = 0;
            else if (i < 255 - R)
                v = (i - S) * 255 / u;
            else
                v = 255;
        } else if (S >= 0) {
            v = i < S ? 0 : (i - S) * 255 / u;
        } else if (R >= 0) {
            v = i <= 254 - R ? i * 255 / u - S : 255;
        } else {
            v = i * 255 / u - S;
        }
        t[i] = static_cast<uint8_t>(v);
    }
}

}  // namespace

void BuildToneTable(uint8_t (&table)[256], int32_t brightness, int32_t contrast, uint8_t highlight,
                    uint8_t shadow, uint16_t gamma, int32_t invert)
{
    const int bo = (brightness * 127 - 12700) / 100;
    const int m = (contrast * 127 - 12700) / 100;
    int S, R;
    uint8_t squeeze[256];
    if (m < 0) {
        for (int i = 0; i < 256; ++i)
            squeeze[i] = static_cast<uint8_t>(i * (2 * m + 255) / 255 - m);
        S = shadow;
        R = 255 - highlight;
    } else {
        const int d = ((highlight - shadow) * m) / 255;
        S = shadow + d;
        R = d - highlight + 255;
    }
    stretch(table, S, R);
    if (m < 0)
        for (auto& v : table)
            v = squeeze[v];
    if (bo != 0)
        for (auto& v : table)
            v = static_cast<uint8_t>(std::clamp(v + bo, 0, 255));
    if (gamma == 0) {
        std::fill(std::begin(table), std::end(table), 0);
        return;
    }
    const float p = 100.0f / static_cast<float>(gamma);
    for (auto& v : table) {
        const int g = static_cast<int>(std::floor(std::pow(v / 255.0f, p) * 255.0f + 0.5f));
        v = static_cast<uint8_t>(invert ? 255 - g : g);
    }
}
