// Tone table steps of the gray-quality engine: the highlight lift, the black and white
// points of auto_level, and the table's application to a page.
#include <algorithm>
#include <cstring>

#include "imagelib/cleanup/gray_quality_steps.h"
#include "imagelib/services/logger.h"

namespace {

// Option 1 of highlight_up: the first valley above the point with five falling levels
// before it and five rising after it; 255 when there is none.
int ValleyAbove(const uint64_t* nr, int point)
{
    // Levels holding no more than a hundredth of the count at point are treated as empty.
    const uint64_t c = nr[point] / 100;
    int label[256];
    for (int i = 0; i < 256; ++i) {
        const uint64_t e = nr[i], prev = nr[i - (i > 0)], next = nr[i < 255 ? i + 1 : 255];
        // Labels: 2 is a peak or plateau, 1 rising, -1 falling, -2 a low point, 0 ignored. Levels
        // below 173 are ignored, so a valley with five falling levels before it starts at 178 and
        // label[j - d] stays in range.
        if (i < 173 || e <= c) label[i] = 0;
        else if (e >= prev && e >= next) label[i] = 2;
        else if (e > prev && e < next) label[i] = 1;
        else if (e < prev && e > next) label[i] = -1;
        else label[i] = -2;
    }
    // Level 255 has no higher neighbour and cannot be labelled rising, so a valley is found at 249
    // or below and 255 is free to mean none.
    for (int j = point + 1; j <= 255; ++j) {
        if (label[j] != -2) continue;
        bool shape = true;
        for (int d = 1; d <= 5 && shape; ++d)
            shape = label[j - d] == -1 && label[std::min(j + d, 255)] == 1;
        if (shape) return j;
    }
    return 255;
}

// Sum of counts over lo..hi (inclusive).
uint64_t CountRange(const uint64_t* nr, int lo, int hi)
{
    uint64_t s = 0;
    // Bounds outside the histogram are clipped, so callers may pass windows that overhang it; an
    // empty range sums to 0.
    for (int i = std::max(lo, 0); i <= std::min(hi, 255); ++i) s += nr[i];
    return s;
}

// Stretch spreads the levels between the two points over 0 to 255. Keep spreads them over 0 to E
// and leaves levels from E upward as they are.
enum class MapMode { Stretch, Keep };

struct Points {
    int B, E;
};

// Moves the black point up and the white point down, by at most 35 levels, until each tail holds
// 0.5% of size: 5000 pixels of 1000000. extra counts toward the black tail alone, so a large value
// leaves the black point at B0.
Points Refine(const uint64_t* nr, uint64_t size, int B0, int E0, uint64_t extra)
{
    Points p{B0, E0};
    uint64_t K = extra + nr[B0];
    if (size > 200 * K) {
        bool stopped = false;
        for (int c = B0 + 1; c <= std::min(B0 + 35, 255); ++c) {
            K += nr[c];
            if (size <= 200 * K) {
                p.B = c, stopped = true;
                break;
            }
        }
        // Without enough pixels in reach the black point goes the full 35 levels, unless the
        // stretch was wholly empty; then it stays.
        if (!stopped) p.B = K != 0 ? std::min(B0 + 35, 255) : B0;
    }
    if (E0 >= 35) {
        uint64_t sum = 0;
        for (int c = E0; c >= E0 - 35; --c) {
            sum += nr[c];
            // Requiring c > p.B keeps the new white point above the black one. If the tail stays
            // too small, E0 remains.
            if (size <= 200 * sum && c > p.B) {
                p.E = c;
                break;
            }
        }
    }
    return p;
}

// Remaps the values already in table, so this step builds on earlier ones such as highlight_up,
// and then moves the histogram to the new levels.
void ApplyPoints(uint8_t* table, uint64_t* nr, Points p, MapMode mode)
{
    const int B = p.B, E = p.E;
    for (int k = 0; k < 256; ++k) {
        const int t = table[k];
        // The division is reached only with B < t < E, so E - B is not zero. With B = 20 and E =
        // 220, a value of 120 becomes 127 under Stretch and 110 under Keep.
        if (mode == MapMode::Stretch)
            table[k] = uint8_t(t <= B ? 0 : t >= E ? 255 : (t - B) * 255 / (E - B));
        else
            table[k] = uint8_t(t >= E ? t : t <= B ? 0 : (t - B) * E / (E - B));
    }
    // From the first white entry on everything is white, so no brighter level can come out darker.
    for (int i = 1; i < 256; ++i)
        if (table[i] == 255) {
            std::fill(table + i, table + 256, uint8_t(255));
            break;
        }
    // The histogram is both source and target, so it is rewritten from a copy.
    uint64_t copy[256];
    std::memcpy(copy, nr, sizeof copy);
    std::fill(nr, nr + 256, uint64_t(0));
    // The levels outside B..E are gathered into the two end points, which keeps the tails in the
    // histogram.
    for (int k = B; k <= E; ++k) {
        if (k == B) nr[table[B]] = CountRange(copy, 0, B);
        else if (k == E) nr[table[E]] = CountRange(copy, E, 255);
        else nr[table[k]] = copy[k];
    }
}

}  // namespace

// Option 0 lifts the table at point itself, option 1 at the valley above it; when there is no
// valley the table is left alone.
void highlight_up(uint8_t* table, uint64_t* nr, int32_t point, uint8_t option)
{
    MDBG(3, "", kGrayTrace2, "->[%s:%d] %s in\n", VELTRO_HERE);
    point = std::clamp(point, 0, 255);
    int p = point;
    bool lift = option == 0;
    if (option == 1) {
        p = ValleyAbove(nr, point);
        lift = p != 255;
    }
    // Level p lands on 255 and darker ones move up by the same distance: with an identity table
    // and p = 230, level 100 becomes 125. Entries up to p must not exceed p, or the sum leaves the
    // byte range.
    if (lift)
        for (int k = 0; k < 256; ++k) table[k] = k > p ? 255 : uint8_t(table[k] + 255 - p);
    uint32_t copy[256];
    for (int k = 0; k < 256; ++k) copy[k] = uint32_t(nr[k]);
    uint64_t white = 0;
    // Level p itself belongs to white, as the lift sends it to 255 along with those above it.
    for (int k = p; k < 256; ++k) white += copy[k];
    std::fill(nr, nr + 256, uint64_t(0));
    for (int k = 0; k < p; ++k) nr[table[k]] = copy[k];
    nr[255] = white;
    MDBG(9, "", kGrayTrace2, "[%s:%d] table[128]=%d\n%29snr[128]=%d\n", GRAY_HERE, table[128], "", int(nr[128]));
    MDBG(3, "", kGrayTrace2, "<-[%s:%d] %s out\n", VELTRO_HERE);
}

// Finds black and white points and applies them to table and nr together; each early exit leaves
// both unchanged. Options 0 and 2 search for the points, with 0 also requiring enough spread,
// option 1 works from the ends of the histogram, and a negative option passes its magnitude as
// extra black pixels. Larger options do nothing.
void auto_level(uint64_t size, uint8_t* table, uint64_t* nr, uint8_t OriTop, uint8_t OriTopHigh, uint8_t top,
                uint8_t top_highlight, int32_t option, int32_t displacement)
{
    MDBG(3, "", kGrayTrace2, "->[%s:%d] %s in\n", VELTRO_HERE);
    int tag = 1;
    auto finish = [&] { MDBG(3, "", kGrayTrace2, "<-[%s:%d] %s out (tag=%d)\n\n", VELTRO_HERE, tag); };
    if (top <= 10) {
        MDBG(9, "", kGrayTrace2, "[%s:%d] top <= 10\n", GRAY_HERE);
        return finish();
    }
    // The first filled level after an empty one; it stays 0 when no such step exists, as with an
    // unbroken histogram starting at 0.
    int begin = 0;
    for (int k = 1; k < 256; ++k)
        if (nr[k - 1] == 0 && nr[k] != 0) {
            begin = k;
            break;
        }
    // A step in the upper half is not taken as black while level 0 holds pixels.
    if (begin > 128 && nr[0] != 0) begin = 0;
    int end = 255;
    if (nr[255] == 0)
        for (int k = 254; k >= 0; --k)
            if (nr[k] != 0) {
                end = k;
                break;
            }
    const uint64_t sum = CountRange(nr, 250, 255);
    MDBG(9, "", kGrayTrace2, "[%s:%d] OriBeg= %d%26sOriEnd= %d\n", GRAY_HERE, begin, "", end);
    const int shift = 2 * std::max(displacement, 0);
    // Each unit of displacement divides the pixel count by four, so 2 gives a sixteenth. Shifting
    // a 64-bit value by 64 or more is undefined, hence the 0.
    const uint64_t J = shift < 64 ? size >> shift : 0;
    const double Kd = double(J) * 0.0001;
    const uint64_t Ki = uint64_t(Kd);
    // The count a level needs to be taken seriously: J = 1005000 gives Ki = 100 and thr = 20, and
    // small pages fall back to 10.
    const uint64_t thr = std::max<uint64_t>(10, Ki / 5);

    Points p{begin, end};
    MapMode mode = MapMode::Stretch;
    if (option == 0 || option == 2) {
        int c1 = begin;
        if (Ki != 0) {
            c1 = 0;
            for (int k = begin; k <= 255; ++k)
                if (nr[k] >= thr) {
                    c1 = k;
                    break;
                }
        }
        // The window of 36 levels is cut at 255; the test also keeps c1 + 35 inside the histogram.
        const int c1End = c1 > 220 ? 255 : c1 + 35;
        int few51 = 0;
        for (int k = c1; k <= c1End; ++k) few51 += nr[k] < 51;
        int B = c1;
        // When more than 19 levels of the window are nearly empty, or it holds too few pixels in
        // total, the start is stray: the black point moves to the next level with over 100 pixels.
        if (few51 > 19 || double(CountRange(nr, c1, c1End)) < Kd)
            for (int k = c1 + 1; k <= 255; ++k)
                if (nr[k] > 100) {
                    B = k;
                    break;
                }
        int e1 = end;
        if (!(end == 0 || nr[end] >= thr || Ki == 0)) {
            e1 = 0;
            for (int k = end - 1; k >= 1; --k)
                if (nr[k] >= thr) {
                    e1 = k;
                    break;
                }
        }
        // Below level 35 no full window fits under e1, so this default decides instead of the
        // counts.
        bool refineE = Kd > 0;
        if (e1 >= 35) {
            int few11 = 0;
            for (int k = e1 - 35; k <= e1; ++k) few11 += nr[k] < 11;
            refineE = few11 > 19 || double(CountRange(nr, e1 - 35, e1)) < Kd;
        }
        int E = e1;
        if (refineE)
            for (int k = e1 - 1; k >= 0; --k)
                if (nr[k] > 100) {
                    E = k;
                    break;
                }
        MDBG(9, "", kGrayTrace2, "[%s:%d] begin = %d%26send= %d\n", GRAY_HERE, B, "", E);
        if (option == 0) {
            const bool whiteFromBelow = 3 * nr[255] >= 2 * nr[top];
            uint64_t V = 0, U = 0;
            bool passed = false;
            // Walks inward from both points at once, W mirroring S. It passes when both tails
            // reach 0.5% of J and the points lie at least 100 apart, or when one reaches 10% and
            // they lie at least 170 apart.
            for (int S = B; S <= std::min(B + 35, 255) && !passed; ++S) {
                const int W = E + B - S;
                V += nr[S];
                // A large pure-white count would satisfy the bright tail at once, so level 254
                // stands in for it.
                if (S <= E && W >= 0) U += (W == 255 && whiteFromBelow) ? nr[254] : nr[W];
                if (200 * V >= J && 200 * U >= J) passed = E - B > 99;
                else passed = E - B > 169 && (10 * V >= J || 10 * U >= J);
            }
            if (!passed) return finish();
        }
        p = Refine(nr, size, B, E, 0);
    } else if (option == 1) {
        MDBG(9, "", kGrayTrace2, "[%s:%d] begin = %d%26send= %d\n", GRAY_HERE, begin, "", end);
        // A page that is mostly white must span more levels, over 83 instead of over 62.
        const bool wide = double(nr[255] + sum) >= 0.8 * double(size) ? end - begin > 83 : end - begin > 62;
        if (!wide) return finish();
        int H2 = end;
        if (top == top_highlight && OriTopHigh != OriTop)
            for (int c = 254; c >= 0; --c)
                if (nr[c] <= nr[254] / 8) {
                    // Takes the highest level with at most an eighth of the count at 254, which
                    // puts the white point below the bright peak.
                    H2 = c;
                    break;
                }
        mode = MapMode::Keep;
        p = {begin, H2};
        if (H2 - begin > 169) {
            const double L = double(J) * 0.005;
            p = {begin, end};
            // A wide range is stretched if, within 36 levels, both tails hold 0.5% of J. Setting
            // option to 0 is the signal for that, read just below.
            for (int s = begin; s <= begin + 35 && s <= 255; ++s) {
                const double tot = double(CountRange(nr, begin, s));
                const double hi = double(CountRange(nr, end - (s - begin), end));
                if (tot >= L && hi >= L) {
                    option = 0;
                    break;
                }
            }
            if (option == 0) {
                p = Refine(nr, size, begin, end, 0);
                mode = MapMode::Stretch;
            }
        }
    } else if (option < 0) {
        MDBG(9, "", kGrayTrace2, "[%s:%d] begin = %d%26send= %d\n", GRAY_HERE, begin, "", end);
        // Widened before negation, so the smallest 32-bit value does not overflow.
        p = Refine(nr, size, begin, end, uint64_t(-int64_t(option)));
        mode = MapMode::Keep;
    } else {
        return finish();
    }
    MDBG(9, "", kGrayTrace2, "[%s:%d] option=%ld, AdjustBegin=%ld, AdjustEnd=%ld\n", GRAY_HERE, long(option),
         long(p.B), long(p.E));
    ApplyPoints(table, nr, p, mode);
    // In the closing log line, 0 means the table was changed and 1 that it was left alone.
    tag = 0;
    finish();
}

void FinalColor(uint8_t* out, const uint8_t* in, const uint8_t* work, const uint8_t* table, int64_t size,
                int64_t new_size, uint8_t option)
{
    MDBG(3, "", kGrayTrace2, "->[%s:%d] %s in\n", VELTRO_HERE);
    MDBG(6, "", kGrayTrace2, "[%s:%d] work=%p new_size=%ld option=%d\n", GRAY_HERE, static_cast<const void*>(work),
         long(new_size), option);
    // Each pixel is read before its own place is written, so out may be the same buffer as in.
    for (int64_t i = 0; i < size; ++i) out[i] = table[in[i]];
    MDBG(2, "", kGrayTrace2, "<-[%s:%d] %s out\n", VELTRO_HERE);
}
