// Background relations, shade filters, classes and drop lists of the automatic dropout.
#include "imagelib/colour/auto_dropout_colours.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Decides which colours a dropout removes. DescribeBackground measures the page colour,
// FilterDetected grays the detected colours that are shades of it, Classify sorts the rest into
// hue classes, and SelectForHue turns one class into a list of up to five colours, with fixed
// presets when none qualify. The steps communicate through the colour array: Classify writes the
// class into lFeatureType and SelectForHue reads it back. FilterDetected has to come before
// Classify, because it also changes bg.hue, which Classify tests.
constexpr uint8_t kPresets[3][5][3] = {
    {{255, 29, 19}, {226, 158, 143}, {162, 44, 31}, {192, 59, 40}, {120, 20, 15}},
    {{10, 80, 10}, {47, 120, 30}, {30, 160, 40}, {30, 100, 35}, {190, 200, 25}},
    {{100, 170, 180}, {10, 41, 110}, {34, 106, 168}, {8, 30, 80}, {19, 70, 140}},
};

bool Near(int a, int b, int limit) { return std::abs(a - b) <= limit; }
bool AllClose(int r, int g, int b, int limit) { return Near(r, g, limit) && Near(g, b, limit) && Near(b, r, limit); }
bool In(int64_t v, int lo, int hi) { return v >= lo && v <= hi; }

// A colour on the line from the background towards black is a shade of the background.
bool ShadeOf(const int c[3], const DropBackground& bg)
{
    // The test measures how far black lies from the line through the background and the colour. p
    // runs from that line to black and n is its length; a distance under 30 makes a shade.
    // Background (200, 200, 200) with (100, 100, 100) passes through black, so n is 0 and the
    // answer is true. With (200, 100, 100) the distance is 200 and the answer is false.
    const double b[3] = {double(bg.R), double(bg.G), double(bg.B)};
    const double d[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
    const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // A colour equal to the background gives no direction, and the division by dd would fail.
    if (dd == 0) return true;
    const double t = (d[0] * -b[0] + d[1] * -b[1] + d[2] * -b[2]) / dd;
    double p[3], n = 0;
    for (int k = 0; k < 3; ++k) p[k] = -b[k] - t * d[k], n += p[k] * p[k];
    n = std::sqrt(n);
    if (n == 0) return true;
    const int32_t q = int32_t(p[0] / n * 1024) * bg.R + int32_t(p[1] / n * 1024) * bg.G + int32_t(p[2] / n * 1024) * bg.B;
    return std::abs(q >> 10) < 30;
}

void Gray(BGPColor& c)
{
    const uint8_t m = uint8_t(int((c.R + c.G + c.B) / 3.0));
    c.R = c.G = c.B = m;
    c.LCC[1] = c.LCC[2] = 128;
    c.lFeatureType = kGrayed;
    c.lC1C2Ratio = 100;
}

// Turns classes 3 to 5 into index 0 to 2; other classes would index outside the three-entry
// arrays.
int HueOf(int cls) { return cls - kRed; }

}  // namespace

DropBackground DescribeBackground(int r, int g, int b)
{
    // C1 and C2 are centred on 128, so a neutral colour gives 128 for both. (200, 100, 50) gives
    // C1 = 75 + 128 = 203 and C2 = -13 + 128 = 115, as the shift rounds down.
    DropBackground bg{r, g, b, ((r - b) >> 1) + 128, ((2 * g - r - b) >> 2) + 128, 0, false, false, 0};
    const int den = 2 * g - r - b;
    // This is the ratio of C1 - 128 to C2 - 128 without its sign, 6 for (200, 100, 50).
    // GrayedByFilter compares it with the same ratio of a colour.
    bg.slope = den == 0 ? std::fabs(2.0 * (r - b)) : std::fabs(2.0 * (r - b) / den);
    bg.gray = std::abs(r - g) < 21 && std::abs(g - b) < 21 && std::abs(b - r) < 21;
    // A gray background leaves here with dark false and hue 0, however low its level, so it gets
    // the light-background filter.
    if (bg.gray) return bg;
    const auto leads = [](int c, int o1, int o2) { return c > o1 && c > o2 && std::abs(c - o1) >= 21 && std::abs(c - o2) >= 21; };
    bg.hue = leads(r, g, b) ? 1 : leads(g, r, b) ? 2 : leads(b, r, g) ? 3 : 0;
    const bool rHigh = r >= 150, gHigh = g >= 150;
    // Here dark also covers strongly coloured backgrounds. (200, 100, 160) has a high red and
    // blue, yet counts as dark because green is more than 50 away from both.
    if (!rHigh && !gHigh)
        bg.dark = true;
    else if (rHigh != gHigh)
        bg.dark = b < 150 || (!rHigh && std::abs(r - g) > 50 && std::abs(r - b) > 50) ||
                  (!gHigh && std::abs(g - r) > 50 && std::abs(g - b) > 50);
    else
        bg.dark = b < 150 && std::abs(b - r) > 50 && std::abs(b - g) > 50;
    return bg;
}

bool GrayedByFilter(const FilterColour& c, const DropBackground& bg)
{
    const int rgb[3] = {c.R, c.G, c.B};
    if (!bg.dark) {
        // The background has to fall inside the colour's own C1 and C2 bounds, widened by 2 on
        // either side.
        if (In(bg.C1, c.c1Low - 2, c.c1High + 2) && In(bg.C2, c.c2Low - 2, c.c2High + 2)) return true;
        return ShadeOf(rgb, bg);
    }
    if (c.L >= 126) return ShadeOf(rgb, bg);
    // A C2 of 128 would divide by zero, so the C1 offset alone stands for the ratio.
    const double r = c.C2 == 128 ? double(c.C1 - 128) : double(c.C1 - 128) / double(c.C2 - 128);
    if (std::fabs(r) > bg.slope - 2 && std::fabs(r) < bg.slope + 2 && AllClose(c.R, c.G, c.B, 49)) return true;
    if (In(bg.C1, c.c1Low, c.c1High) && In(bg.C2, c.c2Low, c.c2High)) return true;
    return ShadeOf(rgb, bg);
}

void FilterDetected(BGPColor* colours, int count, DropBackground& bg)
{
    for (int i = 0; i < count; ++i) {
        BGPColor& c = colours[i];
        const FilterColour f{c.R, c.G, c.B, int(c.LCC[0]), int(c.LCC[1]), int(c.LCC[2]), int(c.lLCCRangeL[1]),
                             int(c.lLCCRangeH[1]), int(c.lLCCRangeL[2]), int(c.lLCCRangeH[2])};
        if (GrayedByFilter(f, bg)) Gray(c);
    }
    // Hue 4 matches none of the hue tests in Classify, so on a dark background a red, green or
    // blue colour keeps its hue class even where the background has that hue.
    if (bg.dark) bg.hue = 4;
}

Classification Classify(BGPColor* colours, int count, const DropBackground& bg)
{
    Classification out;
    // The loop ends at the first colour with a share under 2; whatever follows keeps the
    // detection's class, so the order of the array matters.
    for (int i = 0; i < count && colours[i].lRegionSizeRatio >= 2; ++i) {
        BGPColor& c = colours[i];
        const int R = c.R, G = c.G, B = c.B;
        const int64_t c1 = c.LCC[1], c2 = c.LCC[2];
        int cls;
        bool fromTable = false;
        if (In(c1, 121, 145) && In(c2, 121, 145) && In(c.lC1C2Ratio, 93, 109)) {
            const bool apart = !Near(R, bg.R, 19) || !Near(G, bg.G, 19) || !Near(B, bg.B, 19);
            // 254 means not yet set, so the first bright neutral colour that differs from the
            // background wins and later ones are ignored.
            if (c.lRegionSizeRatio < 80 && apart && G > 159 && out.brightIndex == 254 && AllClose(R, G, B, 20))
                out.brightIndex = int(c.lIndex);
            if (AllClose(R, G, B, 19))
                cls = c.lFeatureType == 2 ? kGrayed : kNoDrop;
            else if (R >= G && R >= B && R > 59)
                cls = kRed;
            else if (G >= R && G >= B && G > 59)
                cls = kGreen;
            else if (B >= R && B >= G && B > 59)
                cls = kBlue;
            else
                cls = kNoDrop;
        } else if (R > 59 && In(c1, 143, 250) && In(c2, 16, 130)) {
            cls = bg.hue == 1 ? kGrayed : kRed;
        } else if (G > 59 && In(c1, 83, 210) && In(c2, 136, 194)) {
            // The green and blue ranges overlap: C1 = 100 with C2 = 140 fits both, and green wins
            // by being tested first if G is above 59.
            cls = bg.hue == 2 ? kGrayed : kGreen;
        } else if (B > 59 && In(c1, 1, 118) && In(c2, 47, 143)) {
            cls = bg.hue == 3 ? kGrayed : kBlue;
        } else if (R <= 59 && G <= 79 && B <= 79) {
            continue;  // dark: the detection's own value stays
        } else {
            cls = kOther;
        }
        fromTable = !In(c1, 121, 145) || !In(c2, 121, 145) || !In(c.lC1C2Ratio, 93, 109);
        if (cls == kGrayed && fromTable)
            Gray(c);
        else
            c.lFeatureType = cls;
        if (cls >= kRed && cls <= kBlue) out.area[HueOf(cls)] += c.lRegionSizeRatio;
        if (cls < kRed) continue;
        if (!out.leading) {
            out.leading = cls;
            if (cls == kOther) out.leadingArea = c.lRegionSizeRatio;
        } else if (fromTable && out.leading == kOther && cls != kOther &&
                   c.lRegionSizeRatio >= out.leadingArea - 4) {
            out.leading = cls;
        }
    }
    return out;
}

RgbColour KeepFor(int hueClass)
{
    if (hueClass == kGreen) return {10, 0, 30};
    if (hueClass == kBlue) return {10, 30, 0};
    return {0, 0, 0};
}

DropChoice Presets(int hueClass)
{
    DropChoice d;
    for (int i = 0; i < 5; ++i) {
        const uint8_t* p = kPresets[HueOf(hueClass)][i];
        d.list[i].R = p[0], d.list[i].G = p[1], d.list[i].B = p[2];
    }
    d.count = 5;
    d.keep = KeepFor(hueClass);
    return d;
}

DropChoice SelectForHue(const BGPColor* colours, int count, int hueClass)
{
    const int ch = HueOf(hueClass);
    const auto channel = [](const BGPColor& c, int k) { return k == 0 ? c.R : k == 1 ? c.G : c.B; };
    DropChoice d;
    d.keep = KeepFor(hueClass);
    const auto take = [&](const BGPColor& c) {
        d.list[d.count].R = c.R, d.list[d.count].G = c.G, d.list[d.count].B = c.B;
        ++d.count;
    };
    for (int i = 0; i < count && d.count < 5; ++i)
        if (colours[i].lFeatureType == hueClass && channel(colours[i], ch) > 79 && colours[i].lRegionSizeRatio > 1)
            take(colours[i]);
    // Nothing clearly of the hue: colours of the hue with less weight, or led by its channel.
    const bool strong = d.count > 0;
    // strong is fixed before this loop, so the loop can take several colours although d.count
    // grows.
    for (int j = 0; j < count && d.count < 5 && !strong; ++j) {
        const BGPColor& c = colours[j];
        const int v = channel(c, ch), o1 = channel(c, (ch + 1) % 3), o2 = channel(c, (ch + 2) % 3);
        const bool ofHue = c.lFeatureType == hueClass && v >= 60 && c.lRegionSizeRatio >= 2;
        // The channel has to exceed both others, but by 21 over just one of them; class and share
        // are not asked for here.
        const bool leads = v > o1 && v > o2 && (v - o1 >= 21 || v - o2 >= 21);
        if (ofHue || leads) take(c);
    }
    if (!d.count) return Presets(hueClass);
    d.detected = true;
    return d;
}
