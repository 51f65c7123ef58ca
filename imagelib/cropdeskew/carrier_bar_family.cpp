// Bar pattern tables: +1 a bright bar, 0 no influence, -1 dark.
#include "imagelib/cropdeskew/carrier_bar_family.h"

#include <initializer_list>

namespace {
// Each cell starts dark, so the lists name only the exceptions. Neutral is written last, so a cell
// named in both lists ends as 0. Indexes must stay within 0..67.
void fillRow(int8_t* row, std::initializer_list<int> bright, std::initializer_list<int> neutral)
{
    for (int i = 0; i < kBarCells; ++i) row[i] = -1;
    for (int i : bright) row[i] = 1;
    for (int i : neutral) row[i] = 0;
}

constexpr BarCell kBarsT5[] = {{6, 0, 2}, {28, 0, 2}, {50, 0, 2}, {14, 1, 2}, {17, 1, 1}, {18, 1, 1}, {19, 1, 1}};
constexpr BarCell kBarsT1T2[] = {{6, 0, 2},  {29, 0, 2}, {52, 0, 2}, {63, 0, 2},
                                 {64, 0, 2}, {65, 0, 1}, {66, 0, 1}, {67, 0, 1}};

BarFamily makeT5()
{
    // The values follow the field order of BarFamily, and barCount must equal the length of
    // kBarsT5. The pair -1 and 1 averages columns x - 1 and x + 1, hence minX 1; makeT1T2 uses x
    // and x + 1, hence minX 0.
    BarFamily f{0.392, 24, {0.236, 0.472}, -1, 1, 1, {}, kBarsT5, 7, false, true, false};
    fillRow(f.templ[0], {6, 28, 50}, {0, 2, 10, 15, 65, 67});
    fillRow(f.templ[1], {13, 14, 17, 18, 19}, {0, 6, 12, 16, 61, 67});
    return f;
}

BarFamily makeT1T2()
{
    BarFamily f{0.61, 28, {0.345, 0.69}, 0, 1, 0, {}, kBarsT1T2, 8, true, false, true};
    fillRow(f.templ[0], {6, 29, 52, 63, 64, 65, 66, 67}, {61, 62});
    fillRow(f.templ[1], {61}, {60, 62, 63});
    return f;
}
}  // namespace

const BarFamily& cdcsBarFamilyT5()
{
    static const BarFamily family = makeT5();
    return family;
}

const BarFamily& cdcsBarFamilyT1T2()
{
    static const BarFamily family = makeT1T2();
    return family;
}
