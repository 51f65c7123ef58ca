/*
 * Builds a sheet as a colour image plus an ink plane that records where ink lies. MakeSheet
 * derives margins from the dpi, lets the layout draw its text and rules into the ink plane, and
 * then lays that plane over the image. A photo and the pale box go into the image alone, while the
 * stamp goes into both. Text is random words set by FillLine, which FillColumn repeats down a box.
 */
#include "tests/pages/synth/sheet_content.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/pages/synth/ink_shapes.h"
#include "tests/pages/synth/script_text.h"
#include "tests/pages/synth/typesetter.h"

namespace pelvox::synth {
namespace {

const char* const kWords[] = {
    "invoice", "total", "delivery", "the", "of", "and", "account", "number", "paper", "light",
    "within", "hill", "rolling", "little", "child", "fill", "shall", "bring", "filing", "which",
    "order", "receipt", "amount", "held", "until", "friday", "month", "letter", "report", "item",
    "signed", "review", "thin", "will", "illegal", "brilliant", "millimetre", "the", "a", "in"};

}  // namespace

void FillLine(Plane& ink, Typesetter& t, PageRandom& r, int x0, int x1, int base, bool numbers)
{
    // At least two pixels, so that words stay apart at small sizes.
    const int space = std::max(2, t.Width(" "));
    int x = x0;
    for (;;) {
        const std::string w = RandomWords(r, 1, numbers);
        const int width = t.Width(w);
        if (x + width > x1) break;
        t.Draw(ink, x, base, w);
        x += width + space;
    }
}

void FillColumn(Plane& ink, Typesetter& t, PageRandom& r, int x0, int x1, int y0, int y1, bool numbers)
{
    for (int base = y0 + t.Ascent(); base < y1; base += t.LineHeight()) {
        if (r.Chance(0.08)) continue;   // paragraph break
        FillLine(ink, t, r, x0, x1, base, numbers);
    }
}

namespace {

// A photo: smooth shapes in colour, never ink.
void Photo(ColourImage& img, PageRandom& r, int x0, int y0, int x1, int y1)
{
    // Radians per pixel, so one wave is about 126 to 628 pixels long. The amplitudes below keep
    // the channels within range: red runs from 30 to 210.
    const double fx = r.Uniform(0.01, 0.05), fy = r.Uniform(0.01, 0.05);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            float* p = img.px(x, y);
            const double s = std::sin(x * fx) * std::cos(y * fy);
            p[0] = float(120 + 90 * s);
            p[1] = float(110 + 70 * std::sin((x + y) * fx));
            p[2] = float(100 - 60 * s);
        }
}

}  // namespace

std::string RandomWords(PageRandom& r, int count, bool numbersOnly)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i) out += ' ';
        if (numbersOnly) {
            out += std::to_string(r.Below(100000));
            // Adding 10 makes the decimals two digits long, from 10 to 99.
            if (r.Chance(0.4)) out += "." + std::to_string(10 + r.Below(90));
        } else {
            // A word listed twice, such as "the", is drawn twice as often.
            out += kWords[r.Below(int(sizeof kWords / sizeof kWords[0]))];
        }
    }
    return out;
}

Sheet MakeSheet(const SheetDesign& s, PageRandom& r)
{
    Sheet sheet{ColourImage(s.width, s.height, s.paper.r, s.paper.g, s.paper.b), Plane(s.width, s.height)};
    // Leaves before any font is opened or random number drawn; the ink plane stays empty.
    if (s.layout == Layout::kBlank) return sheet;
    // Three quarters of an inch, and a third of an inch for the gutter: 225 and 100 pixels at 300
    // dpi.
    const int margin = s.dpi * 3 / 4;
    const int gutter = s.dpi / 3;
    Typesetter t(FontPath(s.script, s.font), s.points, s.dpi);
    const int top = margin, bottom = s.height - margin, left = margin, right = s.width - margin;
    switch (s.layout) {
    case Layout::kOneColumn:
        if (s.script != Script::kLatin) {
            FillScriptColumn(sheet.ink, t, r, s.script, left, right, top, bottom);
            break;
        }
        // A positive count sets exactly that many lines with no paragraph breaks; otherwise the
        // case falls through and fills the column with words.
        if (s.lines > 0) {
            for (int i = 0; i < s.lines; ++i) FillLine(sheet.ink, t, r, left, right, top + t.Ascent() + i * t.LineHeight(), false);
            break;
        }
        [[fallthrough]];
    case Layout::kNumbers:
        FillColumn(sheet.ink, t, r, left, right, top, bottom, s.layout == Layout::kNumbers);
        break;
    case Layout::kTwoColumns: {
        // Each column gives up half the gutter, 50 pixels a side at 300 dpi.
        const int mid = (left + right) / 2;
        FillColumn(sheet.ink, t, r, left, mid - gutter / 2, top, bottom, false);
        FillColumn(sheet.ink, t, r, mid + gutter / 2, right, top, bottom, false);
        break;
    }
    case Layout::kForm: {
        const int pitch = t.LineHeight() * 2;
        const int rule = std::max(1, s.dpi / 150);
        for (int base = top + pitch; base < bottom; base += pitch) {
            // Draw's result is added as the label's width, so the rule starts two spaces after the
            // colon.
            const int x = left + t.Draw(sheet.ink, left, base, RandomWords(r, 2, false) + ":") + t.Width("  ");
            // The rule hangs just below the baseline: at 300 dpi it fills rows base + 2 and base +
            // 3.
            FillRect(sheet.ink, x, base + rule, right, base + 2 * rule);
            if (r.Chance(0.5)) t.Draw(sheet.ink, x + t.Width(" "), base - rule, RandomWords(r, 1 + r.Below(3), r.Chance(0.5)));
        }
        break;
    }
    case Layout::kPhoto: {
        const int mid = (left + right) / 2;
        // The photo takes the right half of the top third, with one text column beside it and
        // another below.
        const int photoBottom = top + (bottom - top) / 3;
        Photo(sheet.image, r, mid + gutter / 2, top, right, photoBottom);
        FillColumn(sheet.ink, t, r, left, mid - gutter / 2, top, photoBottom, false);
        FillColumn(sheet.ink, t, r, left, right, photoBottom + gutter, bottom, false);
        break;
    }
    case Layout::kBlank: break;
    }
    if (s.boxAndStamp) {
        // The pale box is ground, not ink: its text stays ink above it.
        Plane box(s.width, s.height);
        const int bx = left + (right - left) / 8, by = top + (bottom - top) / 3;
        FillRect(box, bx, by, bx + (right - left) / 2, by + (bottom - top) / 6);
        // Cuts the box away where ink lies, in proportion: ink of 0.25 leaves 0.75 of the box.
        // Otherwise the box colour would tint the text as well.
        for (size_t i = 0; i < box.v.size(); ++i) box.v[i] *= 1.f - sheet.ink.v[i];
        LayInk(sheet.image, box, Rgb{240, 170, 170});
        Plane stamp(s.width, s.height);
        // The centre lies 1.2 inches left of the margin and the radius is 0.7, so about half an
        // inch stays free on the right. At 300 dpi the line is 11 pixels thick.
        Ring(stamp, right - s.dpi * 1.2, top + (bottom - top) * 0.6, s.dpi * 0.7, s.dpi / 30.0 + 1);
        Typesetter st(0, 14, s.dpi);
        // The baseline sits half an ascent below the ring's centre, which centres the word in
        // height.
        st.Draw(stamp, int(right - s.dpi * 1.7), int(top + (bottom - top) * 0.6 + st.Ascent() / 2), "PAID");
        LayInk(sheet.image, sheet.ink, Rgb{25, 25, 30});
        LayInk(sheet.image, stamp, Rgb{200, 30, 40});
        // Merged only after the text ink is laid, or the stamp would also be painted in the text
        // colour. From here the ink plane counts the stamp as ink.
        for (size_t i = 0; i < stamp.v.size(); ++i) sheet.ink.v[i] = std::max(sheet.ink.v[i], stamp.v[i]);
        return sheet;
    }
    LayInk(sheet.image, sheet.ink, Rgb{25, 25, 30});
    return sheet;
}

}  // namespace pelvox::synth
