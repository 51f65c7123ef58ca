// Edge map. A cell darker than the one (or two) before it by the sensitivity S gets a
// mark; a brighter cell puts the mark back on the darker neighbour. Strength rises
// with the step (2S: strong). Weak marks are left out where the bright side is white
// paper (above 191 as scanned), so faint texture on white paper does not count as an
// edge. On a page the reduction lifted by its curve the limit moves with the curve:
// tinted paper lifted past 191 is not white, and faint text on it keeps its edges. There
// a step of the full sensitivity keeps its mark on white paper too: such a page's light
// end is still its paper, where light gray text would otherwise lose its stems.
#include "imagelib/threshold/edge_map.h"

#include "imagelib/threshold/work_images.h"

namespace orvel {
namespace {

struct Marks {
    uint8_t strongest, strong, weak, medium;  // 0xE0/0xC0/0x80/0xA0 or their low twins
};
constexpr Marks kHorizontal{0xE0, 0xC0, 0x80, 0xA0};
constexpr Marks kVertical{0x0E, 0x0C, 0x08, 0x0A};

// One direction at cell i; `step` is 1 (left neighbours) or cols (cells above).
inline void markEdge(const uint8_t* t, uint8_t* m, int64_t i, int64_t step, int32_t S, int brightSide,
                     bool keepSteps, const Marks& k)
{
    const int v = t[i];
    const int n1 = t[i - step];
    const int n2 = t[i - 2 * step];
    const int d1 = n1 - v;
    const int d2 = n2 - v;
    const int half = S >> 1;
    if (d1 >= S || (d2 >= S && d1 >= half)) {
        if (d1 >= 2 * S)
            m[i] |= k.strongest;
        else if (d2 >= 2 * S && d1 >= S)
            m[i] |= k.strong;
        else if ((keepSteps && d1 >= S) || (n1 <= brightSide && n2 <= brightSide))
            m[i] |= d1 < S ? k.weak : k.medium;
    } else if (d1 <= -S || (d2 <= -S && d1 <= -half)) {
        if (d1 <= -2 * S)
            m[i - step] |= k.strongest;
        else if (d2 <= -2 * S && d1 <= -S)
            m[i - 2 * step] |= k.strong;
        if (v <= brightSide || (keepSteps && d1 <= -S)) {
            if (d1 > -S)
                m[i - 2 * step] |= k.weak;
            else
                m[i - step] |= k.medium;
        }
    }
}

}  // namespace

void BuildEdgeMap(const uint8_t* reduced, uint8_t* edges, int64_t cols, int64_t rows, int32_t S,
                  uint8_t whitePaper)
{
    const bool keepSteps = whitePaper != kWhitePaper;
    for (int64_t y = 2; y < rows; ++y) {
        for (int64_t x = 1; x < cols; ++x) {
            const int64_t i = y * cols + x;
            markEdge(reduced, edges, i, 1, S, whitePaper, keepSteps, kHorizontal);
            markEdge(reduced, edges, i, cols, S, whitePaper, keepSteps, kVertical);
        }
    }
}

int PageClassOf(const uint8_t* edges, int64_t cols, int64_t rows)
{
    if (rows <= 2)
        return 30;
    int64_t marked = 0, strong = 0;
    for (int64_t y = 2; y < rows; ++y) {
        for (int64_t x = 1; x < cols; ++x) {
            const uint8_t e = edges[y * cols + x];
            marked += e != 0;
            strong += (e & kStrongEdgeMask) != 0;
        }
    }
    const float r = marked != strong ? static_cast<float>(strong) / static_cast<float>(marked - strong)
                                     : static_cast<float>(strong);
    if (r < 0.5f)
        return 30;
    if (r >= 1.0f)
        return 1;
    return 40;
}

}  // namespace orvel
