// Checks on the gray work image: a found shape whose inside shows many steps (value
// jumps of more than 50 to the right or downwards) is print, not a hole.
#include "imagelib/cleanup/punch_hole_shapes.h"

namespace {

bool Step(const PHRImage& im, int64_t i)
{
    const int v = im.gray[i];
    const int right = v - im.gray[i + 1], down = v - im.gray[i + im.W];
    return right * right > 2500 || down * down > 2500;
}

int SetSteps(const PHRPointSet& s, const PHRImage& im, int64_t base)
{
    int n = 0;
    for (int32_t i = 0; i < s.count; ++i) n += Step(im, base + s.offsets[i]);
    return n;
}

// Steps of the rectangle x0..x1 × y0..y1; its pixel count is added to area.
int RectSteps(const PHRImage& im, int x0, int y0, int x1, int y1, int64_t* area)
{
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) n += Step(im, int64_t(y) * im.W + x), ++*area;
    return n;
}

bool Quiet(int64_t steps, int64_t points) { return points > 0 && steps * 1024 < points * 28; }

// The checks look 6 pixels in from the shape's box, and a step probe one pixel further
// right or down: a box inside the image keeps every probe in it, at each of its edges.
bool Inside(const PHRBox& b, const PHRImage& im)
{
    return b.left >= 0 && b.top >= 0 && b.right < im.W && b.bottom < im.H;
}

bool Entry(int d) { return d >= kPhrMinDiameter && d <= kPhrMaxDiameter; }

}  // namespace

bool phrVerifyCircle(const PHRBox& b, const PHRImage& im)
{
    const int d = b.right - b.left - 11;
    if (!Entry(d) || !Inside(b, im)) return false;
    const PHRPointSet& disc = im.table[d].sets[kPhrDisc];
    return Quiet(SetSteps(disc, im, int64_t(b.top + 6) * im.W + b.left + 6), disc.count);
}

// The circle's rule on the square's inside, inset by 6.
bool phrVerifySquare(const PHRBox& b, const PHRImage& im)
{
    if (b.right - b.left - 11 <= 0 || b.bottom - b.top - 11 <= 0 || !Inside(b, im)) return false;
    int64_t area = 0;
    const int steps = RectSteps(im, b.left + 6, b.top + 6, b.right - 6, b.bottom - 6, &area);
    return Quiet(steps, area);
}

bool phrVerifyDouble(const PHRBox& first, const PHRBox& second, const PHRImage& im)
{
    const int d = first.right - first.left - 11;
    if (!Entry(d) || !Inside(first, im) || !Inside(second, im)) return false;
    const PHRPointSet& disc = im.table[d].sets[kPhrDisc];
    const int64_t base1 = int64_t(first.top + 6) * im.W + first.left + 6;
    const int64_t base2 = int64_t(second.top + 6) * im.W + second.left + 6;
    for (int32_t i = 0; i < disc.count; ++i) im.mask[base1 + disc.offsets[i]] |= kPhrScratchA;
    int64_t n = 2 * int64_t(disc.count), steps = SetSteps(disc, im, base1);
    for (int32_t i = 0; i < disc.count; ++i) {
        const int64_t p = base2 + disc.offsets[i];
        if (im.mask[p] & kPhrScratchA) --n;
        else steps += Step(im, p);
    }
    for (int32_t i = 0; i < disc.count; ++i) im.mask[base1 + disc.offsets[i]] &= ~kPhrScratchA;
    return Quiet(steps, n);
}

// The circle's rule on the two end half discs and the rectangle between them.
bool phrVerifyEllipse(const PHRBox& b, const PHRImage& im)
{
    const bool upright = b.right - b.left < b.bottom - b.top;
    const int d = (upright ? b.right - b.left : b.bottom - b.top) + 1 - 12;
    if (!Entry(d) || !Inside(b, im)) return false;
    const PHRCircleTemplate& e = im.table[d];
    const PHRPointSet& near = e.sets[upright ? kPhrDiscTop : kPhrDiscLeft];
    const PHRPointSet& far = e.sets[upright ? kPhrDiscBottom : kPhrDiscRight];
    int64_t area = int64_t(near.count) + far.count;
    int64_t steps = SetSteps(near, im, int64_t(b.top + 6) * im.W + b.left + 6) +
                    SetSteps(far, im, int64_t(b.bottom - 6) * im.W + b.right - 6);
    if (upright) {
        const int o = (b.right - b.left + 2) >> 1;
        steps += RectSteps(im, b.left + 6, b.top + o, b.right - 6, b.bottom - o, &area);
    } else {
        const int o = (b.bottom - b.top + 2) >> 1;
        steps += RectSteps(im, b.left + o, b.top + 6, b.right - o, b.bottom - 6, &area);
    }
    return Quiet(steps, area);
}
