/*
 * Completes the record of a freshly traced stroke and enters it in its word. The box and point
 * count are stored first, then the bend, the slant and the curve class are derived from the
 * points, and last the stroke competes for the word's best slots. The caller must already have
 * filled in the orientation, index, weight and running areas, and the stroke must sit at its own
 * index in the stroke array, because the earlier strokes are reached from its address.
 */
#include "imagelib/orientation/cjk_stroke_measure.h"

#include <cstdlib>

#include "imagelib/services/logger.h"

int StrokeLineFit(const uint8_t* a, const uint8_t* b, int step, int n, double* slope, double* intercept)
{
    int64_t sa = 0, sb = 0, saa = 0, sab = 0;
    for (int i = 0; i < n; ++i) {
        const int64_t x = a[i * step], y = b[i * step];
        sa += x;
        sb += y;
        saa += x * x;
        sab += x * y;
    }
    const int64_t d = int64_t(n) * saa - sa * sa;
    // Equal a values, a single element or n of 0 all make d 0 and end here, before the division.
    if (d == 0) {
        *slope = 1000.0;
        *intercept = 0.0;
        return 90;
    }
    *slope = double(int64_t(n) * sab - sa * sb) / double(d);
    *intercept = (double(sb) - double(sa) * *slope) / double(n);
    return 0;
}

// Signed column distance of the bend from the chord at the bend's row, positive to the right. For
// a chord from (0, 10) to (20, 30) and a bend at (10, 25), the chord is at column 20 and the
// result is 5.
double StrokeBendOffset(int r0, int c0, int rL, int cL, int bx, int by)
{
    if (r0 == rL) return 0.0;
    return double(by) - (double(c0) + double(cL - c0) * double(bx - r0) / double(rL - r0));
}

namespace {

void FindBend(AOStroke& s, int n)
{
    const int r0 = s.list_x[0], c0 = s.list_y[0];
    const int rL = s.list_x[n - 1], cL = s.list_y[n - 1];
    int64_t best = 0;
    for (int k = 1; k <= n - 2; ++k) {
        const int rk = s.list_x[k], ck = s.list_y[k];
        const int64_t f = std::llabs(int64_t(r0 - rk) * (cL - ck) - int64_t(rL - rk) * (c0 - ck));
        if (f > best) {
            best = f;
            s.bend_x = rk;
            s.bend_y = ck;
            s.bend_pos = k;
        }
    }
    // The bend fields are written above only when a point leaves the chord, so this test for a
    // straight stroke needs them to come in as 0. Point 1 then stands in as the bend.
    if (s.bend_x == 0 && s.bend_y == 0) {
        s.bend_x = s.list_x[1];
        s.bend_y = s.list_y[1];
        s.bend_pos = 1;
    }
    // The doubled area is divided by the point count, not the chord length: 60 over 20 points
    // gives 3.0, and ClassifyCurve takes up to 1.5 as straight.
    s.bend = double(best) / double(n);
    s.bend_offset = StrokeBendOffset(r0, c0, rL, cL, s.bend_x, s.bend_y);
}

// Which side of the chord a long curved diagonal bulges to, from the running areas of
// tracing; 3 for a nearly straight one.
void ClassifyCurve(AOStroke& s, int n, int W, int pen)
{
    // Short strokes and other orientations keep the curve class they came with.
    if ((s.ori != kAORising && s.ori != kAOFalling) || n <= 3 * pen) return;
    if (s.bend <= 1.5) {
        s.curve_class = 3;
        return;
    }
    const int64_t r0 = s.list_x[0], c0 = s.list_y[0];
    const int64_t rL = s.list_x[n - 1], cL = s.list_y[n - 1];
    const int64_t D = rL - r0 + 1;
    const int L = n - 1;
    // Each running area loses a rectangle of D rows before the two are compared. For a falling
    // stroke with D 20, c0 5, cL 30 and W 40, areas of 400 and 480 both come down to 300; a tie
    // gives class 2 in either orientation.
    const int64_t left = s.area_left[L], right = s.area_right[L];
    bool two;
    if (s.ori == kAOFalling)
        two = left - D * c0 >= right - D * (W - 1 - cL);
    else
        two = left - D * cL <= right - D * s.area_right[0];
    s.curve_class = two ? 2 : 1;
}

bool TakesBestSlot(const AOStroke* base, const AOStroke& s, int32_t slot)
{
    if (slot != 0) {
        const AOStroke& held = base[slot];
        return s.weight > held.weight || (s.weight == held.weight && s.num >= held.num);
    }
    // Slot 0 may mean stroke 0 or nothing yet. If stroke 0 has another orientation the slot was
    // empty and is taken; otherwise the new stroke must be strictly heavier, while against later
    // holders a tie in weight can win by point count.
    if (s.index == 0) return true;
    return base[0].ori != s.ori || base[0].weight < s.weight;
}

// Class 1 strokes go to the first list, all others to the second.
void AppendByClass(const AOStroke& s, int32_t* list1, int32_t* n1, int32_t* list2, int32_t* n2)
{
    if (s.curve_class == 1)
        AOWordAppend(list1, n1, s.index);
    else
        AOWordAppend(list2, n2, s.index);
}

void Register(const AOStroke* base, const AOStroke& s, AOWord* word)
{
    int32_t* slot = nullptr;
    switch (s.ori) {
    case kAOHorizontal: slot = &word->best_horz; break;
    case kAOVertical: slot = &word->best_vert; break;
    case kAORising:
        AppendByClass(s, word->rise_list1, &word->rise_num1, word->rise_list2, &word->rise_num2);
        slot = &word->best_rise;
        break;
    case kAOFalling:
        AppendByClass(s, word->fall_list1, &word->fall_num1, word->fall_list2, &word->fall_num2);
        slot = &word->best_fall;
        break;
    default: break;
    }
    // Only strokes before this one can be named; anything else reads as stroke 0.
    if (slot) {
        const int32_t held = *slot > 0 && *slot < s.index ? *slot : 0;
        if (TakesBestSlot(base, s, held)) *slot = s.index;
    }
    // For stroke 0 this is the stroke itself, so the tie test succeeds and best_any becomes 0.
    const AOStroke& any = base[word->best_any > 0 && word->best_any < s.index ? word->best_any : 0];
    if (s.weight > any.weight || (s.weight == any.weight && s.num >= any.num)) word->best_any = s.index;
}

}  // namespace

void StrokeMeasure(AOStroke* stroke, uint8_t maxX, uint8_t maxY, uint8_t minX, uint8_t minY, int n,
                   int /*unused*/, AOWord* word, int W, int pen)
{
    MDBG(10, "", "", "[%s:%d] %s in \n", AO_STROKE_HERE);
    AOStroke& s = *stroke;
    s.max_x = maxX;
    s.max_y = maxY;
    s.min_x = minX;
    s.min_y = minY;
    s.num = n;
    // On failure the box and count stay stored, but nothing is derived and the word is not
    // changed. n stays below the list capacity, so FindBend can read point 1 even for a one-point
    // stroke.
    if (n >= 1 && n < kAOStrokePoints && s.index >= 0 && s.index < kAOStrokeCapacity) {
        FindBend(s, n);
        double intercept = 0;
        StrokeLineFit(s.list_x, s.list_y, 1, n, &s.slant, &intercept);
        ClassifyCurve(s, n, W, pen);
        // Comes last because Register files diagonals by the curve class just set.
        Register(stroke - s.index, s, word);
    }
    MDBG(10, "", "", "[%s:%d] %s out\n", AO_STROKE_HERE);
}
