// What is printed on a sheet before it meets the scanner: text in columns, numbers,
// forms, text beside photos, and the coloured marks (box, stamp) that trouble binarisers.
#pragma once

#include <string>

#include "tests/pages/synth/planes.h"
#include "tests/pages/synth/page_random.h"
#include "tests/pages/synth/typesetter.h"

namespace pelvox::synth {

enum class Layout { kOneColumn, kTwoColumns, kNumbers, kForm, kPhoto, kBlank };

struct SheetDesign {
    int width = 0, height = 0, dpi = 150;   // the sheet in pixels at dpi
    Layout layout = Layout::kOneColumn;
    int font = 0;
    double points = 10;                     // 7-16 pt
    Rgb paper;                               // tinted paper when not white
    bool boxAndStamp = false;                // a pale red box and a red stamp over the text
    Script script = Script::kLatin;          // one-column pages set in another script
    int lines = 0;                           // one-column pages stop after this many lines (0: fill)
};

struct Sheet {
    ColourImage image;
    Plane ink;   // every mark a binariser should keep black
};

// Sets the sheet's content; the same design and random state give the same sheet.
Sheet MakeSheet(const SheetDesign& design, PageRandom& random);

// Running text set line by line into the box (x0, y0)-(x1, y1), with paragraph breaks.
void FillColumn(Plane& ink, Typesetter& t, PageRandom& random, int x0, int x1, int y0, int y1, bool numbersOnly);
// One line of words from x0 up to x1 on `baseline`.
void FillLine(Plane& ink, Typesetter& t, PageRandom& random, int x0, int x1, int baseline, bool numbersOnly);

// Words of the running text, drawn from a fixed list.
std::string RandomWords(PageRandom& random, int count, bool numbersOnly);

}  // namespace pelvox::synth
