/*
 * Draws a synthetic scanned page from a seed and keeps the truth about it: where the sheet lies,
 * what each pixel shows and which sheet edges are visible. DrawCase fills a CaseSpec from one
 * random stream, so the order of its draws is part of the result: gaps before placement, colours
 * before content levels, content before strip cuts. RenderPage turns the spec into pixels, one
 * label per pixel and an affine map from page to sheet coordinates. The edge queries and the
 * mirrored and transposed copies work through that map alone.
 */
#include "tests/imagelib/croptruth/truth_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tests/pages/synth/page_random.h"

namespace croptruth {
namespace {

using pelvox::synth::PageRandom;

constexpr double kPi = 3.14159265358979323846;
constexpr int kBackingStep = 18;  // paper and content at an edge stand this far off the backing

uint8_t Clamp(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// The largest difference in any one channel: {200, 190, 180} against {195, 201, 180} gives 11. On
// a gray page the three channels are equal, so this is the plain gray difference.
int Distance(const Colour& a, const Colour& b)
{
    int d = 0;
    for (size_t k = 0; k < 3; ++k) d = std::max(d, std::abs(int(a[k]) - int(b[k])));
    return d;
}

// A uniform value in [-noise, noise] for a place of the page, the same however the page
// is drawn.
int NoiseAt(uint64_t seed, int x, int y, int channel, int noise)
{
    uint64_t h = seed * 0x9E3779B97F4A7C15ull ^ (uint64_t(uint32_t(x)) << 32 | uint32_t(y)) * 0xBF58476D1CE4E5B9ull ^
                 uint64_t(channel + 1) * 0x94D049BB133111EBull;
    // x enters through the upper 32 bits and a product carries only upward, so without these
    // shifts the low bits of the hash would not depend on x.
    h ^= h >> 31, h *= 0xD6E8FEB86659FD93ull, h ^= h >> 32;
    // Noise 1 takes the hash modulo 3, giving 0 to 2, and shifts it to -1 to 1; noise 0 gives 0
    // everywhere.
    return int(h % uint64_t(2 * noise + 1)) - noise;
}

// A gray page takes no draw here and a colour page takes one per channel, each within tint of the
// gray value, so the two run through the random stream differently.
Colour Tinted(PageRandom& r, int gray, bool colour, int tint)
{
    Colour c{Clamp(gray), Clamp(gray), Clamp(gray)};
    if (colour)
        for (auto& v : c) v = Clamp(gray + r.Below(2 * tint + 1) - tint);
    return c;
}

// Picks content colours: each its own, off every noisy colour of the page by more than
// the noise, and a few levels off every other content colour.
class LevelPicker {
public:
    // Construct it only once backing, paper and shadow are final: their colours are copied here,
    // and later changes to the spec would not reach the check in Pick.
    LevelPicker(CaseSpec& spec, PageRandom& r) : spec_(spec), r_(r)
    {
        noisy_ = {spec.backing, spec.paper};
        // With all four shadow widths 0 no pixel carries the shadow colour, so it need not
        // restrict the choice.
        if (spec.shadow != std::array<int, 4>{}) noisy_.push_back(spec.shadowLevel);
    }
    // A new level in [lo, hi] (gray value), or -1 when none fits.
    int Pick(int lo, int hi)
    {
        // The tries are bounded because the levels already taken can fill a narrow range; callers
        // drop the content when they get -1.
        for (int attempt = 0; attempt < 200; ++attempt) {
            const Colour c = Tinted(r_, lo + r_.Below(hi - lo + 1), spec_.colour, 20);
            bool fits = true;
            // At noise 3 a colour must differ by 7 or more in some channel, so a noisy pixel,
            // which strays by 3 at most, stays at least 4 levels away from it there.
            for (const Colour& n : noisy_) fits = fits && Distance(c, n) > spec_.noise + 3;
            for (const Colour& l : spec_.levels) fits = fits && Distance(c, l) >= 3;
            if (!fits) continue;
            // Levels are only ever appended, so the index returned stays valid for the items and
            // for the labels made from it.
            spec_.levels.push_back(c);
            return int(spec_.levels.size()) - 1;
        }
        return -1;
    }

private:
    CaseSpec& spec_;
    PageRandom& r_;
    std::vector<Colour> noisy_;
};

int DrawDpi(PageRandom& r)
{
    // Out of 20: 150 and 200 dpi take 6 each, 300 takes 5, 400 takes 2 and 600 takes 1.
    const int pick = r.Below(20);
    return pick < 6 ? 150 : pick < 12 ? 200 : pick < 17 ? 300 : pick < 19 ? 400 : 600;
}

// Backing between the sheet's box and the image's border on one side: inside (a few
// pixels to an inch), touching (0) or past the border (negative).
int DrawGap(PageRandom& r, int dpi)
{
    // Half of the sides lie inside, a fifth touch and three in ten run past the border. Three in
    // ten of the inside and of the outside gaps scale with the resolution; the others are 1 to 60
    // pixels.
    const int pick = r.Below(10);
    if (pick < 5) return r.Chance(0.3) ? int(r.Uniform(0.1, 1.0) * dpi) : 1 + r.Below(60);
    if (pick < 7) return 0;
    return r.Chance(0.3) ? -int(r.Uniform(0.1, 0.5) * dpi) : -(1 + r.Below(60));
}

// Sheet coordinates of an item along `edge`: `in` pixels in from it, `depth` deep,
// spanning [s0, s1) along it.
ContentItem AlongEdge(const CaseSpec& spec, int edge, double in, double depth, double s0, double s1)
{
    ContentItem it;
    it.edge = edge;
    const double w = spec.sheetWidth, h = spec.sheetHeight;
    switch (edge) {
    case kTop: it.u0 = s0, it.u1 = s1, it.v0 = in, it.v1 = in + depth; break;
    // Measured back from the far edge: on a sheet 300 high, 10 in and 5 deep spans rows 285 to
    // 290.
    case kBottom: it.u0 = s0, it.u1 = s1, it.v0 = h - in - depth, it.v1 = h - in; break;
    case kLeft: it.v0 = s0, it.v1 = s1, it.u0 = in, it.u1 = in + depth; break;
    default: it.v0 = s0, it.v1 = s1, it.u0 = w - in - depth, it.u1 = w - in; break;
    }
    // Clipping to the sheet can leave an item with no extent, so callers test for that before they
    // keep it.
    it.u0 = std::max(0.0, it.u0), it.v0 = std::max(0.0, it.v0);
    it.u1 = std::min(w, it.u1), it.v1 = std::min(h, it.v1);
    return it;
}

// A line of text-like marks along an edge, or across the sheet at a row: rectangles of
// one level with gaps between them.
void AddMarks(CaseSpec& spec, PageRandom& r, ContentItem line, double scale)
{
    // Along the left and right edges the marks follow each other down the sheet, elsewhere across
    // it; the other extent is the line's own.
    const bool across = line.edge == kLeft || line.edge == kRight;
    const double start = across ? line.v0 : line.u0, end = across ? line.v1 : line.u1;
    for (double s = start; s < end;) {
        const double len = (3 + r.Below(22)) * scale;
        ContentItem mark = line;
        // The last mark is cut at the line's end, so none reaches past the span the caller chose.
        if (across) mark.v0 = s, mark.v1 = std::min(end, s + len);
        else mark.u0 = s, mark.u1 = std::min(end, s + len);
        if (mark.u1 > mark.u0 && mark.v1 > mark.v0) spec.items.push_back(mark);
        s += len + (2 + r.Below(9)) * scale;
    }
}

void DrawEdgeContent(CaseSpec& spec, PageRandom& r, LevelPicker& pick)
{
    // Text-like sizes are given in pixels at 200 dpi and scaled; the depths of boxes and rules
    // stay in plain pixels.
    const double scale = spec.dpi / 200.0;
    // Rounded up: 3 pixels at 150 dpi, 4 at 200, 6 at 300.
    const int keepOff = (spec.dpi + 49) / 50;  // 2 sample pixels
    for (int edge = 0; edge < 4; ++edge) {
        // A quarter of the edges stay empty, about half get one item and a quarter get two.
        const int count = r.Below(4) == 0 ? 0 : r.Chance(0.67) ? 1 : 2;
        const double length = (edge == kTop || edge == kBottom) ? spec.sheetWidth : spec.sheetHeight;
        for (int n = 0; n < count; ++n) {
            const int kind = r.Below(4);  // light box or band, dark box or band, marks, rule
            int level = -1;
            double depth = 0;
            if (kind == 0) level = pick.Pick(150, 200), depth = 4 + r.Below(57);
            if (kind == 1) level = pick.Pick(40, 120), depth = 4 + r.Below(57);
            if (kind == 2) level = pick.Pick(0, 70), depth = (6 + r.Below(11)) * scale;
            if (kind == 3) level = pick.Pick(0, 100), depth = 1 + r.Below(6);
            if (level < 0) continue;
            // Seven in ten items start 0 to 40 pixels in, the others from 41 up to 0.4 inch: 41 to
            // 80 at 200 dpi. The max keeps the range at least one value wide at low resolutions.
            double in = r.Chance(0.7) ? r.Below(41) : 41 + r.Below(std::max(1, int(0.4 * spec.dpi) - 40));
            // Content close to the backing's colour would hide the sheet's edge if it touched it,
            // so paper is left between them. With backing 180, a light box of 170 drawn 1 pixel in
            // moves to 4 at 200 dpi.
            if (in < keepOff && Distance(spec.levels[size_t(level)], spec.backing) < kBackingStep) in = keepOff;
            const double span = r.Chance(0.25) ? 1.0 : r.Uniform(0.1, 1.0);
            // The start leaves room for the span, so the item ends within the edge; a full span
            // forces the start to 0.
            const double s0 = r.Uniform(0, 1.0 - span) * length;
            ContentItem item = AlongEdge(spec, edge, in, depth, s0, s0 + span * length);
            item.level = level;
            item.kind = kind == 0 ? ContentItem::kLightBox : kind == 1 ? ContentItem::kDarkBox
                      : kind == 2 ? ContentItem::kMarks : ContentItem::kRule;
            // The level picked for a dropped item stays in the list, so a level can exist that no
            // item uses.
            if (item.u1 <= item.u0 || item.v1 <= item.v0) continue;
            if (item.kind == ContentItem::kMarks) AddMarks(spec, r, item, scale);
            else spec.items.push_back(item);
        }
    }
}

// Lines of text further in, one level for all of them.
void DrawText(CaseSpec& spec, PageRandom& r, LevelPicker& pick)
{
    const int level = pick.Pick(0, 90);
    if (level < 0) return;
    const double scale = spec.dpi / 200.0;
    const int lines = 2 + r.Below(7);
    for (int n = 0; n < lines; ++n) {
        const double height = (6 + r.Below(11)) * scale;
        const double v0 = r.Uniform(0.15, 0.85) * spec.sheetHeight;
        const double span = r.Uniform(0.3, 0.9) * spec.sheetWidth;
        // The span is at most 0.9 of the width, so this range never turns round: at 0.9 both ends
        // are 0.05 of the width.
        const double u0 = r.Uniform(0.05 * spec.sheetWidth, spec.sheetWidth * 0.95 - span);
        ContentItem line;
        line.kind = ContentItem::kText;
        line.level = level;
        line.u0 = u0, line.u1 = u0 + span, line.v0 = v0, line.v1 = std::min(double(spec.sheetHeight), v0 + height);
        AddMarks(spec, r, line, scale);
    }
}

// Strip cuts: 1 to 4 of them, now and then a strip under 128 lines, a cut through content
// and cuts in the backing before and after the sheet; in two cases of five only the cuts
// that leave strips of 128 lines or more (none, on a short page: the page whole).
void DrawCuts(CaseSpec& spec, PageRandom& r)
{
    std::vector<int> cuts;
    const int h = spec.height;
    // Rows 0 and height are refused along with anything outside, as a cut there would make an
    // empty strip.
    auto add = [&](int row) {
        if (row > 0 && row < h) cuts.push_back(row);
    };
    const int n = 1 + r.Below(4);
    for (int k = 0; k < n; ++k) add(1 + r.Below(h - 1));
    // A second cut 16 to 127 lines below the first bounds a strip under 128 lines, unless it falls
    // off the page.
    if (r.Chance(0.4) && !cuts.empty()) add(cuts[0] + 16 + r.Below(112));
    // The sheet's rows as if it stood upright about its centre; on a skewed page they are
    // approximate, and add still keeps each cut on the page.
    const double top = spec.centreY - spec.sheetHeight / 2.0, bottom = top + spec.sheetHeight;
    if (r.Chance(0.5) && !spec.items.empty()) {
        const ContentItem& it = spec.items[size_t(r.Below(int(spec.items.size())))];
        add(int(top + r.Uniform(it.v0, it.v1)));
    }
    // The guard keeps the range positive: the row lies from 1 to two above the sheet's top, and
    // the cut below falls between bottom + 2 and height - 2.
    if (r.Chance(0.3) && top > 4) add(1 + r.Below(int(top) - 2));
    if (r.Chance(0.3) && bottom < h - 4) add(int(bottom) + 2 + r.Below(h - int(bottom) - 3));
    std::sort(cuts.begin(), cuts.end());
    // Equal cuts would make empty strips; after this the rows strictly ascend, which the filter
    // below relies on.
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    // Now and then strips of 128 lines or more only, where the engines decide on a strip.
    if (r.Chance(0.4)) {
        std::vector<int> tall;
        // Each cut is measured from the last one kept, and the rest of the page must also hold 128
        // lines. At height 500, cuts 100, 150, 200, 290 and 400 become 150 and 290, giving strips
        // of 150, 140 and 210.
        for (int c : cuts)
            if (c - (tall.empty() ? 0 : tall.back()) >= 128 && h - c >= 128) tall.push_back(c);
        cuts = tall;
    }
    spec.cuts = cuts;
    // JFIF strips as a scanner codes them, in whole 16-line blocks, or cut anywhere.
    spec.jfifBlockCuts = r.Chance(0.5);
}

// Maps page to sheet coordinates: a rotation by the skew, with c and f chosen so that the sheet's
// centre on the page lands on (width / 2, height / 2) of the sheet. RenderPage, ToPage and the
// edge queries all depend on this direction.
Affine SheetAffine(const CaseSpec& s)
{
    const double t = s.skew * kPi / 180, cs = std::cos(t), sn = std::sin(t);
    Affine m;
    m.a = cs, m.b = sn, m.c = s.sheetWidth / 2.0 - cs * s.centreX - sn * s.centreY;
    m.d = -sn, m.e = cs, m.f = s.sheetHeight / 2.0 + sn * s.centreX - cs * s.centreY;
    return m;
}

// Page coordinates of a sheet point.
void ToPage(const Affine& m, double u, double v, double* x, double* y)
{
    // 1 for a drawn page and -1 for a mirrored or transposed one, so the division also corrects
    // the sign for those.
    const double det = m.a * m.e - m.b * m.d;
    const double du = u - m.c, dv = v - m.f;
    *x = (m.e * du - m.b * dv) / det;
    *y = (-m.d * du + m.a * dv) / det;
}

// The box the turned sheet spans, across and down.
struct TurnedBox {
    double width, height;
};

// A turn either way spans the same box, hence the absolute angle. A 1000 by 1500 sheet at 3
// degrees spans about 1077 by 1550.
TurnedBox TurnedBoxOf(const CaseSpec& s)
{
    const double t = std::fabs(s.skew) * kPi / 180;
    return {s.sheetWidth * std::cos(t) + s.sheetHeight * std::sin(t),
            s.sheetWidth * std::sin(t) + s.sheetHeight * std::cos(t)};
}

}  // namespace

// A value outside 0 to 3 reads as "inside", including the -1 that levelEdge holds for a level
// without items.
const char* SideName(int side)
{
    static const char* const names[] = {"top", "left", "right", "bottom"};
    return side >= 0 && side < 4 ? names[side] : "inside";
}

// The same seed gives the same case. An added, removed or reordered draw changes everything drawn
// after it, for all seeds.
CaseSpec DrawCase(uint64_t seed)
{
    // Seeds one apart would start PageRandom one draw apart: each case draws from a
    // scrambled seed.
    uint64_t z = seed + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    PageRandom r(z ^ (z >> 31));
    CaseSpec s;
    s.seed = seed;
    s.dpi = DrawDpi(r);
    s.colour = r.Chance(0.4);
    // The cap at high resolution bounds the pixel count: 2.2 inches at 600 dpi is 1320 pixels,
    // close to the 1350 of 4.5 inches at 300.
    const double most = s.dpi >= 400 ? 2.2 : 4.5;
    double wIn = r.Uniform(1.3, most), hIn = r.Uniform(1.3, s.dpi >= 400 ? 2.2 : 5.0);
    if (s.dpi <= 200 && r.Chance(0.1)) hIn = r.Uniform(6, 8.5);
    s.sheetWidth = int(wIn * s.dpi), s.sheetHeight = int(hIn * s.dpi);
    if (!r.Chance(0.5)) s.skew = (r.Chance(0.5) ? 1 : -1) * r.Uniform(0.05, 3.0);
    const TurnedBox turned = TurnedBoxOf(s);
    for (int& g : s.gap) g = DrawGap(r, s.dpi);
    // A visible sheet of 1.3 inches each way at least: a side past the border touches it.
    const int least = int(1.3 * s.dpi);
    for (int axis = 0; axis < 2; ++axis) {
        int& g0 = s.gap[axis ? kLeft : kTop];
        int& g1 = s.gap[axis ? kRight : kBottom];
        const double box = axis ? turned.width : turned.height;
        // Only negative gaps are reset, and on both sides of the axis. At 200 dpi the least is 260
        // pixels: a box of 270 with gaps -30 and -5 would show 235, so both become 0.
        if (box + std::min(g0, 0) + std::min(g1, 0) < least) g0 = std::max(g0, 0), g1 = std::max(g1, 0);
    }
    // Needs the final gaps, and must come before DrawCuts, which reads the height and centre set
    // here.
    PlaceSheet(s);
    // Backing, paper, noise, shadow.
    const bool light = r.Chance(0.5);
    const int backing = light ? 150 + r.Below(51) : 10 + r.Below(51);
    // Before the tint, paper is at least 18 levels above a light backing: backing 200 raises the
    // low end from 210 to 218, still under the top of 235.
    const int paperLow = light ? std::max(210, backing + kBackingStep) : 205;
    const int paper = paperLow + r.Below((light ? 235 : 240) - paperLow + 1);
    s.backing = Tinted(r, backing, s.colour, 6);
    s.paper = Tinted(r, paper, s.colour, 5);
    s.noise = 1 + r.Below(3);
    if (light && r.Chance(0.4)) {
        // Each side has a shadow of 1 to 4 pixels or none, so all four can come out 0.
        for (int& w : s.shadow) w = r.Chance(0.5) ? 1 + r.Below(4) : 0;
        s.shadowLevel = Tinted(r, backing - 30 - r.Below(51), s.colour, 4);
    }
    LevelPicker pick(s, r);
    DrawEdgeContent(s, r, pick);
    DrawText(s, r, pick);
    DrawCuts(s, r);
    return s;
}

void PlaceSheet(CaseSpec& s)
{
    const TurnedBox turned = TurnedBoxOf(s);
    s.width = int(std::lround(s.gap[kLeft] + turned.width + s.gap[kRight]));
    s.height = int(std::lround(s.gap[kTop] + turned.height + s.gap[kBottom]));
    s.centreX = s.gap[kLeft] + turned.width / 2, s.centreY = s.gap[kTop] + turned.height / 2;
}

TruthPage RenderPage(const CaseSpec& s)
{
    TruthPage p;
    p.width = s.width, p.height = s.height, p.channels = s.colour ? 3 : 1, p.dpi = s.dpi;
    p.sheetWidth = s.sheetWidth, p.sheetHeight = s.sheetHeight;
    p.toSheet = SheetAffine(s);
    p.angle = -s.skew;
    p.upright = s.skew == 0;
    p.levels = s.levels;
    p.backing = s.backing;
    // Levels that no item uses keep -1.
    p.levelEdge.assign(s.levels.size(), -1);
    for (const ContentItem& it : s.items) p.levelEdge[size_t(it.level)] = it.edge;
    const size_t count = size_t(p.width) * size_t(p.height);
    p.pixels.resize(count * size_t(p.channels));
    p.labels.assign(count, kBacking);
    const Affine& m = p.toSheet;
    // Noise depends on the place and channel, not on the order of painting, so repainting a pixel
    // does not disturb its neighbours.
    auto paint = [&](int x, int y, const Colour& c, int noise) {
        uint8_t* px = &p.pixels[(size_t(y) * size_t(p.width) + size_t(x)) * size_t(p.channels)];
        for (int k = 0; k < p.channels; ++k)
            px[k] = Clamp(int(c[size_t(k)]) + (noise ? NoiseAt(s.seed, x, y, k, noise) : 0));
    };
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // Pixels are judged at their centres, and the ranges are half open, so a pixel on a
            // shared boundary belongs to one side only.
            const double u = m.U(x + 0.5, y + 0.5), v = m.V(x + 0.5, y + 0.5);
            const bool alongU = u >= 0 && u < s.sheetWidth, alongV = v >= 0 && v < s.sheetHeight;
            uint8_t label = kBacking;
            if (alongU && alongV) label = kPaper;
            else if ((alongU && ((v < 0 && v >= -s.shadow[kTop]) || (v >= s.sheetHeight && v < s.sheetHeight + s.shadow[kBottom]))) ||
                     (alongV && ((u < 0 && u >= -s.shadow[kLeft]) || (u >= s.sheetWidth && u < s.sheetWidth + s.shadow[kRight]))))
                label = kShadow;
            p.labels[size_t(y) * size_t(p.width) + size_t(x)] = label;
            paint(x, y, label == kPaper ? s.paper : label == kShadow ? s.shadowLevel : s.backing, s.noise);
        }
    // Items go over the finished background in list order; where two overlap, the later one takes
    // both label and colour, which keeps the two in step.
    for (const ContentItem& it : s.items) {
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        // The two bits of k choose the corner: bit 0 the u end, bit 1 the v end.
        for (int k = 0; k < 4; ++k) {
            double x, y;
            ToPage(m, k & 1 ? it.u1 : it.u0, k & 2 ? it.v1 : it.v0, &x, &y);
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
        // One pixel of margin allows for rounding; the exact test is made in sheet coordinates
        // below. An item wholly off the image leaves an empty range.
        const int xa = std::max(0, int(std::floor(x0)) - 1), xb = std::min(p.width - 1, int(std::ceil(x1)) + 1);
        const int ya = std::max(0, int(std::floor(y0)) - 1), yb = std::min(p.height - 1, int(std::ceil(y1)) + 1);
        for (int y = ya; y <= yb; ++y)
            for (int x = xa; x <= xb; ++x) {
                const double u = m.U(x + 0.5, y + 0.5), v = m.V(x + 0.5, y + 0.5);
                if (u < it.u0 || u >= it.u1 || v < it.v0 || v >= it.v1) continue;
                // Core pixels have their centres 2 pixels or more from every side of the item, so
                // an item less than 4 pixels deep has none.
                const bool core = u - it.u0 >= 2 && it.u1 - u >= 2 && v - it.v0 >= 2 && it.v1 - v >= 2;
                // Level and core flag share one byte, so the number of levels must leave the
                // flag's bit free.
                p.labels[size_t(y) * size_t(p.width) + size_t(x)] = uint8_t((kFirstLevel + it.level) | (core ? kCoreFlag : 0));
                // Content gets no noise, so its pixels hold the level's exact colour.
                paint(x, y, s.levels[size_t(it.level)], 0);
            }
    }
    return p;
}

// Turns the edge's outward normal into page directions and takes the stronger component. On an
// upright page's transpose the sheet's top normal (0, -1) becomes (-1, 0), so that edge faces
// left.
int TruthPage::PageSideOf(int sheetEdge) const
{
    static const double normal[4][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
    const double nu = normal[sheetEdge][0], nv = normal[sheetEdge][1];
    // A sheet normal in page coordinates: the transposed linear part.
    const double nx = toSheet.a * nu + toSheet.d * nv, ny = toSheet.b * nu + toSheet.e * nv;
    if (std::fabs(nx) > std::fabs(ny)) return nx < 0 ? kLeft : kRight;
    return ny < 0 ? kTop : kBottom;
}

namespace {

// Whether the sheet's edge shows at sheet point (u, v) on it: the point and the point
// a pixel out from it lie inside the image.
bool EdgeShowsAt(const TruthPage& p, int edge, double u, double v)
{
    // The second probe lies 1.5 pixels out, so an edge on the border does not show. On an upright
    // sheet a left gap of 1 puts the probe at -0.5, which fails; a gap of 2 puts it at 0.5, which
    // passes.
    static const double out[4][2] = {{0, -1.5}, {-1.5, 0}, {1.5, 0}, {0, 1.5}};
    for (double k : {0.0, 1.0}) {
        double x, y;
        ToPage(p.toSheet, u + k * out[edge][0], v + k * out[edge][1], &x, &y);
        if (x < 0 || y < 0 || x >= p.width || y >= p.height) return false;
    }
    return true;
}

}  // namespace

// Tries 65 evenly spaced points, both corners included, along the sheet edge facing that page
// side; one visible point is enough.
bool TruthPage::ShowsEdge(int pageSide) const
{
    for (int edge = 0; edge < 4; ++edge) {
        if (PageSideOf(edge) != pageSide) continue;
        const bool alongU = edge == kTop || edge == kBottom;
        const double length = alongU ? sheetWidth : sheetHeight;
        for (int k = 0; k <= 64; ++k) {
            const double s = length * k / 64.0;
            const double u = alongU ? s : (edge == kLeft ? 0 : sheetWidth);
            const double v = alongU ? (edge == kTop ? 0 : sheetHeight) : s;
            if (EdgeShowsAt(*this, edge, u, v)) return true;
        }
    }
    return false;
}

// Distance from the pixel's centre to the nearest edge that shows beside it, negative outside the
// sheet and 1e9 when none shows. A pixel 10 from the left edge and 40 from the top gives 10, or 40
// if the left edge is past the border.
double TruthPage::EdgeDistance(int x, int y) const
{
    const double u = toSheet.U(x + 0.5, y + 0.5), v = toSheet.V(x + 0.5, y + 0.5);
    // Clamping keeps the foot on the edge itself for pixels beyond a corner.
    const double cu = std::clamp(u, 0.0, double(sheetWidth)), cv = std::clamp(v, 0.0, double(sheetHeight));
    const double dist[4] = {v, u, sheetWidth - u, sheetHeight - v};
    const double foot[4][2] = {{cu, 0}, {0, cv}, {double(sheetWidth), cv}, {cu, double(sheetHeight)}};
    double best = 1e9;
    for (int edge = 0; edge < 4; ++edge)
        if (dist[edge] < best && EdgeShowsAt(*this, edge, foot[edge][0], foot[edge][1])) best = dist[edge];
    return best;
}

TruthPage Mirrored(const TruthPage& p)
{
    // The copy keeps levelEdge as it is: it names sheet edges, and PageSideOf finds their new page
    // sides through toSheet.
    TruthPage m = p;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const size_t from = size_t(y) * size_t(p.width) + size_t(p.width - 1 - x), to = size_t(y) * size_t(p.width) + size_t(x);
            m.labels[to] = p.labels[from];
            std::copy_n(&p.pixels[from * size_t(p.channels)], p.channels, &m.pixels[to * size_t(p.channels)]);
        }
    // Mirroring puts width - x in place of x, so a changes sign and a * width joins c. At width
    // 100 the centre 0.5 maps to 99.5, the centre of column 99 that the loop copies.
    m.toSheet.a = -p.toSheet.a, m.toSheet.c = p.toSheet.c + p.toSheet.a * p.width;
    m.toSheet.d = -p.toSheet.d, m.toSheet.f = p.toSheet.f + p.toSheet.d * p.width;
    m.angle = -p.angle;
    return m;
}

// Swaps rows and columns. The sheet's width and height keep their meaning in sheet coordinates,
// though the width now runs down the page.
TruthPage Transposed(const TruthPage& p)
{
    TruthPage t = p;
    t.width = p.height, t.height = p.width;
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) {
            const size_t from = size_t(x) * size_t(p.width) + size_t(y), to = size_t(y) * size_t(t.width) + size_t(x);
            t.labels[to] = p.labels[from];
            std::copy_n(&p.pixels[from * size_t(p.channels)], p.channels, &t.pixels[to * size_t(p.channels)]);
        }
    // Exchanging x and y swaps their factors; the offsets c and f stay.
    t.toSheet.a = p.toSheet.b, t.toSheet.b = p.toSheet.a;
    t.toSheet.d = p.toSheet.e, t.toSheet.e = p.toSheet.d;
    // A reflection reverses the sense of the turn.
    t.angle = -p.angle;
    return t;
}

// Gives the first channel only for backing and paper, so a colour case shows red-position values,
// not the whole tint. Text beyond the buffer is cut off by snprintf.
std::string Describe(const CaseSpec& s)
{
    char text[512];
    std::string cuts;
    for (int c : s.cuts) cuts += (cuts.empty() ? "" : ",") + std::to_string(c);
    std::snprintf(text, sizeof text,
                  "%d dpi %s, image %dx%d, sheet %dx%d skew %.2f, gaps top %d left %d right %d bottom %d, backing %d "
                  "paper %d noise %d, shadow %d/%d/%d/%d, %zu levels %zu items, cuts %s%s",
                  s.dpi, s.colour ? "colour" : "gray", s.width, s.height, s.sheetWidth, s.sheetHeight, s.skew,
                  s.gap[kTop], s.gap[kLeft], s.gap[kRight], s.gap[kBottom], s.backing[0], s.paper[0], s.noise,
                  s.shadow[kTop], s.shadow[kLeft], s.shadow[kRight], s.shadow[kBottom], s.levels.size(), s.items.size(),
                  cuts.c_str(), s.jfifBlockCuts ? " (JFIF in 16-line blocks)" : "");
    return text;
}

}  // namespace croptruth
