/*
 * Derives the strokes and word summary of a region turned a quarter counter-clockwise, without
 * tracing again. Each record's points, box, slant and end bits are turned on their own; the word's
 * best strokes, counters and lists then swap horizontal with vertical and rising with falling.
 * Stroke indices stay valid because every record keeps its array position.
 */
#include "imagelib/orientation/cjk_stroke_turn.h"

#include <algorithm>

namespace {

// Counters are kept in the order ori 1, 2, 4, 8; a quarter turn swaps them in pairs.
void SwapPairs(const uint8_t* from, uint8_t* to)
{
    to[0] = from[1];
    to[1] = from[0];
    to[2] = from[3];
    to[3] = from[2];
}

void TurnOneStroke(const AOStroke& s, AOStroke& d, uint8_t size)
{
    const int n = std::clamp(s.num, 0, kAOStrokePoints);
    const bool falling = s.ori == kAOFalling;
    for (int i = 0; i < n; ++i) {
        // Diagonal strokes have to keep running downward. With size 64, falling points (10,20),
        // (11,21) turn into rows 44, 43, so they are read backwards; rising points already come
        // out in order.
        const int k = falling ? n - 1 - i : i;
        d.list_x[i] = uint8_t(size - s.list_y[k]);
        d.list_y[i] = s.list_x[k];
    }
    d.bend_offset = falling ? -s.bend_offset : s.bend_offset;
    d.index = s.index;
    d.num = s.num;
    d.weight = s.weight;
    d.bend = s.bend;
    // Rows are size minus column, so smallest and largest trade places: columns 20..40 of size 64
    // become rows 24..44.
    d.max_x = uint8_t(size - s.min_y);
    d.max_y = s.max_x;
    d.min_x = uint8_t(size - s.max_y);
    d.min_y = s.min_x;
    d.bend_x = uint8_t(size - uint8_t(s.bend_y));
    d.bend_y = s.bend_x;
    // Rows and columns trade roles and one changes sign, so 0.5 becomes -2. A zero slant would
    // divide by zero and gets the flat value 1000.
    d.slant = s.slant == 0 ? 1000.0 : -1.0 / s.slant;
    d.end_dir0 = d.end_dir1 = 0;
    d.curve_class = s.curve_class;
    switch (s.ori) {
    case kAOHorizontal: d.ori = kAOVertical; break;
    case kAOVertical: d.ori = kAOHorizontal; break;
    case kAORising:
        d.ori = kAOFalling;
        d.end_dir0 = TurnEndBits(s.end_dir0);
        d.end_dir1 = TurnEndBits(s.end_dir1);
        // The bulge of a rising stroke changes side under the turn.
        if (s.curve_class == 1 || s.curve_class == 2) d.curve_class = uint8_t(3 - s.curve_class);
        break;
    case kAOFalling:
        d.ori = kAORising;
        // The points were reversed, so the two ends trade places as well.
        d.end_dir0 = TurnEndBits(s.end_dir1);
        d.end_dir1 = TurnEndBits(s.end_dir0);
        break;
    default: d.ori = s.ori; break;
    }
}

void CopyList(const int32_t* from, int32_t n, int32_t* to, int32_t* toCount)
{
    for (int32_t i = 0; i < n; ++i) AOWordAppend(to, toCount, from[i]);
}

int32_t ListCount(int32_t n) { return std::clamp(n, 0, kAOWordListCapacity); }

}  // namespace

uint8_t TurnEndBits(uint8_t bits)
{
    // Collected in a separate value so that a bit already moved is not moved again: down and right
    // become right and up.
    uint8_t out = 0;
    if (bits & kAOEndDown) out |= kAOEndRight;
    if (bits & kAOEndRight) out |= kAOEndUp;
    if (bits & kAOEndUp) out |= kAOEndLeft;
    if (bits & kAOEndLeft) out |= kAOEndDown;
    return out;
}

void TurnStrokes(const AOStroke* src, AOStroke* dst, const AOWord* srcWord, AOWord* dstWord, int count,
                 int /*unused*/, int size)
{
    // Has to come first, because the lists below are appended to the counts found in dstWord. src
    // and dst must be different arrays, as points are read while others are written.
    InitialAOWord(dstWord);
    const int n = std::clamp(count, 0, kAOStrokeCapacity);
    // A size of 256 becomes 0 in 8 bits, yet column 10 still gives row 246 because the subtraction
    // wraps.
    for (int i = 0; i < n; ++i) TurnOneStroke(src[i], dst[i], uint8_t(size));

    dstWord->best_horz = srcWord->best_vert;
    dstWord->best_vert = srcWord->best_horz;
    dstWord->best_rise = srcWord->best_fall;
    dstWord->best_fall = srcWord->best_rise;
    dstWord->best_any = srcWord->best_any;

    // The new row third comes from the mirrored column third: the new top left zone takes its
    // counts from the old top right one.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) SwapPairs(srcWord->zone_counts[c][2 - r], dstWord->zone_counts[r][c]);
    SwapPairs(srcWord->side_counts[kAOSideRight], dstWord->side_counts[kAOSideTop]);
    SwapPairs(srcWord->side_counts[kAOSideLeft], dstWord->side_counts[kAOSideBottom]);
    SwapPairs(srcWord->side_counts[kAOSideTop], dstWord->side_counts[kAOSideLeft]);
    SwapPairs(srcWord->side_counts[kAOSideBottom], dstWord->side_counts[kAOSideRight]);

    CopyList(srcWord->fall_list1, ListCount(srcWord->fall_num1), dstWord->rise_list1, &dstWord->rise_num1);
    CopyList(srcWord->fall_list2, ListCount(srcWord->fall_num2), dstWord->rise_list2, &dstWord->rise_num2);
    CopyList(srcWord->rise_list1, ListCount(srcWord->rise_num1), dstWord->fall_list2, &dstWord->fall_num2);
    // The second rising list is split by the curve class before the turn. An index outside the
    // strokes counts as not class 2 and goes to the second falling list, which already holds the
    // first rising list and drops entries once full.
    for (int32_t i = 0; i < ListCount(srcWord->rise_num2); ++i) {
        const int32_t k = srcWord->rise_list2[i];
        const bool classTwo = k >= 0 && k < n && src[k].curve_class == 2;
        if (classTwo)
            AOWordAppend(dstWord->fall_list1, &dstWord->fall_num1, k);
        else
            AOWordAppend(dstWord->fall_list2, &dstWord->fall_num2, k);
    }
}
