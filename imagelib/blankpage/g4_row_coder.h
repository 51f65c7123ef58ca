// Two-dimensional coding of one row against its reference row (ITU-T T.4 4.2, as T.6
// applies it to every row), on changing-element lists (changing_elements.h).
// On the first row of a page (reference all white) a change before the end of the row
// is always coded in horizontal mode, never VL1..VL3; the code stays valid T.6.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "imagelib/blankpage/t4_codes.h"

template <class Sink>
inline void PutRun(Sink& sink, T4Colour colour, uint32_t run)
{
    ForEachRunCode(colour, run, [&](const T4Code& code) { sink.Put(code); });
}

template <class Sink>
void CodeG4Row(const int32_t* cur, const int32_t* ref, int32_t width, bool firstRow, Sink& sink)
{
    int32_t a0 = -1;
    bool a0Black = false;
    uint32_t ia = 0, ib = 0;
    while (a0 < width) {
        while (cur[ia] <= a0) ++ia;
        const int32_t a1 = cur[ia];
        // b1: the first reference change after a0 to the colour opposite a0's; element i
        // turns the row black for even i. A vertical step may leave a0 left of the last b1.
        while (ib > 0 && ref[ib - 1] > a0) --ib;
        while (ref[ib] <= a0) ++ib;
        if (((ib & 1) == 0) == a0Black) ++ib;
        const int32_t b1 = ref[ib];
        const int32_t b2 = ref[ib + 1];
        if (b2 < a1) {
            sink.Put(kT4Pass);
            a0 = b2;
            continue;
        }
        const int32_t d = a1 - b1;
        if (d >= -3 && d <= 3 && !(firstRow && a1 < width)) {
            sink.Put(kT4Vertical[d + 3]);
            a0 = a1;
            a0Black = !a0Black;
            continue;
        }
        const int32_t a2 = cur[ia + 1];
        const T4Colour first = a0Black ? T4Colour::Black : T4Colour::White;
        const T4Colour second = a0Black ? T4Colour::White : T4Colour::Black;
        sink.Put(kT4Horizontal);
        PutRun(sink, first, uint32_t(a1 - (a0 < 0 ? 0 : a0)));
        PutRun(sink, second, uint32_t(a2 - a1));
        a0 = a2;
    }
}

// The end-of-facsimile block: two EOL codes.
template <class Sink>
void PutG4End(Sink& sink)
{
    constexpr T4Code eol{0x001, 12};
    sink.Put(eol);
    sink.Put(eol);
}

// Codes `height` rows: rowChanges(y, list) fills the changing elements of row y; after
// every row but the last, keepGoing() may end the page early. The EOFB is not added.
template <class RowChanges, class Sink, class KeepGoing>
void CodeG4Page(uint32_t width, uint32_t height, RowChanges&& rowChanges, Sink& sink, KeepGoing&& keepGoing)
{
    std::vector<int32_t> lists(2 * (size_t(width) + 3));
    int32_t* ref = lists.data();
    int32_t* cur = ref + width + 3;
    ref[0] = ref[1] = ref[2] = int32_t(width);  // the white row above the page
    for (uint32_t y = 0; y < height; ++y) {
        rowChanges(y, cur);
        CodeG4Row(cur, ref, int32_t(width), y == 0, sink);
        std::swap(cur, ref);
        if (y + 1 < height && !keepGoing()) return;
    }
}
