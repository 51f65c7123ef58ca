/*
 * Cuts a stroke down to a slice of its points and enters the result in an AOWord.
 * StrokeMeasureRange stores box and count, finds the bend while the slice is still in place,
 * shifts the slice to index 0, fits the slant on the shifted points and calls Register last.
 * Register reads ori and curve_class as the caller set them, and finds rival strokes by stepping
 * back s.index records, so the stroke must sit inside its array.
 */
#include "imagelib/orientation/cjk_stroke_measure_range.h"

#include <cstdlib>
#include <initializer_list>

#include "imagelib/services/logger.h"
#include "imagelib/orientation/cjk_stroke_geometry.h"
#include "imagelib/orientation/cjk_stroke_measure.h"

namespace {

// The farthest interior point from the chord of the range, without the border bonus.
int32_t RangeBend(AOStroke& s, int32_t start, int32_t end)
{
    int32_t best = 0;
    for (int32_t k = start + 1; k < end; ++k) {
        const int32_t v = DoubleTriangleArea(s.list_x[start], s.list_y[start], s.list_x[end], s.list_y[end],
                                             s.list_x[k], s.list_y[k]);
        if (v > best) best = v, s.bend_x = s.list_x[k], s.bend_y = s.list_y[k], s.bend_pos = k - start;
    }
    // Both coordinates at 0 stand for no bend found, as on a straight range; the point after start
    // then serves as the bend.
    if (s.bend_x == 0 && s.bend_y == 0 && start + 1 < kAOStrokePoints) {
        s.bend_x = s.list_x[start + 1];
        s.bend_y = s.list_y[start + 1];
        s.bend_pos = 1;
    }
    return best;
}

// The sums are cumulative, so the total before start is taken off each one: 2, 5, 9, 14 with start
// 2 becomes 4, 9. Needs start >= 1. The base is read before the loop because with start 1 the
// first write replaces it.
void MoveSums(int32_t* v, int32_t start, int32_t count)
{
    const int32_t base = v[start - 1];
    for (int32_t i = 0; i < count; ++i) v[i] = v[start + i] - base;
}

void MoveToFront(AOStroke& s, int32_t start, int32_t end)
{
    const int32_t count = end - start + 1;
    for (int32_t i = 0; i < count; ++i) {
        s.list_x[i] = s.list_x[start + i];
        s.list_y[i] = s.list_y[start + i];
        s.ink_run[i] = s.ink_run[start + i];
    }
    for (int32_t* v : {s.area_left, s.area_right, s.steps_dl, s.steps_dr, s.steps_axis}) MoveSums(v, start, count);
}

// A slot names a stroke before this one, else stroke 0.
const AOStroke& Named(const AOStroke& s, int32_t slot)
{
    const AOStroke* base = &s - s.index;
    return base[slot > 0 && slot < s.index ? slot : 0];
}

void Register(const AOStroke& s, AOWord* word)
{
    int32_t* slot = nullptr;
    const bool class1 = s.curve_class == 1;
    if (s.ori == kAORising) {
        class1 ? AOWordAppend(word->rise_list1, &word->rise_num1, s.index)
               : AOWordAppend(word->rise_list2, &word->rise_num2, s.index);
        slot = &word->best_rise;
    } else if (s.ori == kAOFalling) {
        class1 ? AOWordAppend(word->fall_list1, &word->fall_num1, s.index)
               : AOWordAppend(word->fall_list2, &word->fall_num2, s.index);
        slot = &word->best_fall;
    } else if (s.ori == kAOHorizontal) {
        slot = &word->best_horz;
    } else if (s.ori == kAOVertical) {
        slot = &word->best_vert;
    }
    // An equal point count also wins, so of two equally long strokes the one registered later
    // holds the slot.
    if (slot && (*slot == 0 || Named(s, *slot).num <= s.num)) *slot = s.index;
    if (Named(s, word->best_any).num <= s.num) word->best_any = s.index;
}

}  // namespace

void StrokeMeasureRange(AOStroke* stroke, int32_t start, int32_t end, uint8_t maxX, uint8_t maxY, uint8_t minX,
                        uint8_t minY, int32_t n, AOWord* word)
{
    MDBG(10, "", "", "[%s:%d] %s in \n", AO_STROKE_HERE);
    AOStroke& s = *stroke;
    s.max_x = maxX, s.max_y = maxY, s.min_x = minX, s.min_y = minY;
    s.num = n;
    if (start >= 0 && start <= end && end < kAOStrokePoints && n >= 0 && s.index >= 0 &&
        s.index < kAOStrokeCapacity) {
        // The chord ends are copied and the bend searched before MoveToFront, which overwrites the
        // front of the lists. Since bend_pos counts from start, it stays right after the move.
        const int32_t r0 = s.list_x[start], c0 = s.list_y[start], rL = s.list_x[end], cL = s.list_y[end];
        const int32_t best = RangeBend(s, start, end);
        if (start != 0) MoveToFront(s, start, end);
        // The check n >= 0 above keeps this divisor at 1 or more; a doubled area of 40 with n = 19
        // gives 2.0.
        s.bend = double(best) / double(n + 1);
        s.bend_offset = StrokeBendOffset(r0, c0, rL, cL, s.bend_x, s.bend_y);
        double intercept = 0;
        StrokeLineFitRange(s.list_x, s.list_y, 0, end - start, 1, n + 1, &s.slant, &intercept);
        Register(s, word);
    }
    MDBG(10, "", "", "[%s:%d] %s out\n", AO_STROKE_HERE);
}
