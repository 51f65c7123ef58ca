// Fan-fold paper in one continuous length.
#include "tests/pages/synth/fan_fold_stream.h"

#include <algorithm>
#include <cmath>

#include "tests/pages/synth/page_random.h"

namespace pelvox::synth {
namespace {

// Paints a strip of fan-fold paper straight into an 8-bit gray buffer and records where its folds
// lie. MakeFanFoldStream first fixes the geometry in whole pixels, then fills the backing and
// paints the paper over it. Print, perforations, holes and noise follow in that order, each
// overwriting or altering what is already there. One generator seeded with the salt drives the
// random choices, so adding or reordering draws changes the picture for a given salt.
constexpr uint8_t kBacking = 24, kPaper = 232, kInk = 40, kPerforation = 150;
constexpr double kBackingInches = 0.3, kHoleInsetInches = 0.25;
constexpr double kLinePitchInches = 1.0 / 6, kTextInches = 0.09, kFoldMarginInches = 0.5;

// Holds the stream by reference, so gray must already have its full size before anything is drawn.
struct Canvas {
    FanFoldStream& s;
    void Fill(int x0, int y0, int x1, int y1, uint8_t v)
    {
        x0 = std::max(0, x0), y0 = std::max(0, y0), x1 = std::min(s.width, x1), y1 = std::min(s.height, y1);
        for (int y = y0; y < y1; ++y) std::fill(&s.gray[size_t(y) * s.width + x0], &s.gray[size_t(y) * s.width + x1], v);
    }
    void Disc(double cx, double cy, double r, uint8_t v)
    {
        // A pixel belongs to the disc if its centre lies within the radius. Each pixel is checked
        // against the picture, so a hole shifted past an end is cut off there.
        for (int y = int(cy - r); y <= int(cy + r) + 1; ++y)
            for (int x = int(cx - r); x <= int(cx + r) + 1; ++x)
                if (x >= 0 && y >= 0 && x < s.width && y < s.height && std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r)
                    s.gray[size_t(y) * s.width + x] = v;
    }
};

// Words as dark bars of random length along one printed line.
void PrintLine(Canvas& c, int x0, int x1, int y, int textHeight, int dpi, PageRandom& r)
{
    for (int x = x0 + r.Below(dpi / 2); x < x1;) {
        const int word = std::max(2, int(r.Uniform(0.2, 1.0) * dpi));
        c.Fill(x, y, std::min(x + word, x1), y + textHeight, kInk);
        x += word + std::max(1, dpi / 10);
    }
}

// Cuts 1/16 in long with 1/32 in ties across the paper.
void DrawPerforation(Canvas& c, int x0, int x1, int y, int dpi)
{
    // The minimums keep cuts and ties visible at low resolution: 100 dpi gives cuts of 6 pixels,
    // ties of 3 and a thickness of 1.
    const int cut = std::max(2, dpi / 16), tie = std::max(1, dpi / 32), thick = std::max(1, dpi / 150);
    for (int x = x0; x < x1; x += cut + tie) c.Fill(x, y, std::min(x + cut, x1), y + thick, kPerforation);
}

void AddNoise(FanFoldStream& s, PageRandom& r)
{
    // Adds -3 to 3 and clamps before narrowing, so values near 0 or 255 cannot wrap round.
    for (uint8_t& v : s.gray) v = uint8_t(std::clamp(int(v) + r.Below(7) - 3, 0, 255));
}

}  // namespace

FanFoldStream MakeFanFoldStream(const FanFoldRequest& q)
{
    FanFoldStream s;
    PageRandom r(q.salt);
    const int dpi = q.dpi, pageLines = int(std::lround(q.pageInches * dpi));
    const int side = int(std::lround(kBackingInches * dpi)), lead = int(std::lround(q.leadInches * dpi));
    s.dpi = dpi;
    s.paperLeft = side;
    s.paperRight = side + int(std::lround(q.widthInches * dpi));
    s.width = s.paperRight + side;
    s.paperTop = lead;
    s.paperEnd = lead + q.pages * pageLines;
    s.height = s.paperEnd + int(std::lround(q.tailInches * dpi));
    s.gray.assign(size_t(s.width) * s.height, kBacking);
    Canvas c{s};
    c.Fill(s.paperLeft, s.paperTop, s.paperRight, s.paperEnd, kPaper);
    const int margin = int(std::lround(kFoldMarginInches * dpi)), text = std::max(1, int(kTextInches * dpi));
    const int printLeft = s.paperLeft + int(0.6 * dpi), printRight = s.paperRight - int(0.6 * dpi);
    for (int p = 0; p < q.pages; ++p) {
        const int top = s.paperTop + p * pageLines;
        // y stays fractional because the line pitch need not be whole, 16.67 pixels at 100 dpi;
        // rounding it at each step would let the lines drift.
        for (double y = top + margin; y + text < top + pageLines - margin; y += kLinePitchInches * dpi)
            if (r.Chance(0.85)) PrintLine(c, printLeft, printRight, int(y), text, dpi, r);
        // The first page's top is the paper's end, not a fold, so n pages give n - 1 rows.
        if (p > 0) {
            const int thick = std::max(1, dpi / 150);
            DrawPerforation(c, s.paperLeft, s.paperRight, top - thick / 2, dpi);
            s.perforations.push_back(top);
        }
    }
    if (q.holes) {
        const double pitch = q.holePitchInches * dpi, radius = q.holeDiameterInches * dpi / 2;
        s.holesPerPage = int(std::lround(q.pageInches / q.holePitchInches));
        // Starting half a pitch down puts each fold midway between two holes when the page is a
        // whole number of pitches long. The shifts move the holes but not the loop, so both sides
        // get the same count.
        for (double y = s.paperTop + pitch / 2; y < s.paperEnd; y += pitch) {
            c.Disc(s.paperLeft + kHoleInsetInches * dpi, y + q.leftHoleShiftInches * dpi, radius, kBacking);
            c.Disc(s.paperRight - kHoleInsetInches * dpi, y + q.rightHoleShiftInches * dpi, radius, kBacking);
        }
    }
    AddNoise(s, r);
    return s;
}

}  // namespace pelvox::synth
