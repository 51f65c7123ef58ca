// statistics: the page thresholded block by block (a block with too little contrast turns
// light), then a simplified two-dimensional code count of the dark pixels, row against
// row above. Blocks that reach past the page take its last column and last row.
#include <cmath>
#include <cstdlib>

#include "imagelib/blankpage/older_blank_state.h"
#include "imagelib/blankpage/older_code_size.h"
#include "imagelib/blankpage/t4_codes.h"
#include "imagelib/helpers/matrix_alloc.h"
#include "imagelib/services/logger.h"

namespace {

// Judges a page blank when its dark pixels would take few bits to code. statistics widens the page
// into a plane of int32_t, BinariseBlock sets that plane to 0 or 255 in place, the values are
// flipped to 1 for dark and 0 for light, and RowBits prices each row from the second on. The flip
// must stand between the two steps, because BinariseBlock writes 0 for dark while RowBits starts
// each row with 0 as light. A 1-bit page skips the block step.
constexpr const char* kIndent = "      ";
constexpr int32_t kT1 = 200, kT2 = 10, kT4 = 200;
constexpr uint32_t kPassBits = 4, kHorizontalBits = 3;

struct Plane {
    int32_t* v;
    int64_t w, h;
    int32_t& at(int64_t x, int64_t y) { return v[y * w + x]; }
};

void BinariseBlock(Plane& p, int64_t x0, int64_t y0, int64_t side, int32_t* samples, int32_t t3)
{
    const int64_t count = side * side;
    int64_t sum = 0, squares = 0;
    int32_t lo = 255, hi = 0;
    uint32_t histogram[256] = {};
    for (int64_t k = 0; k < count; ++k) {
        const int64_t x = x0 + k % side < p.w ? x0 + k % side : p.w - 1;
        const int64_t y = y0 + k / side < p.h ? y0 + k / side : p.h - 1;
        const int32_t v = p.at(x, y);
        samples[k] = v;
        sum += v;
        squares += int64_t(v) * v;
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
        ++histogram[v & 0xFF];
    }
    const int64_t d = sum / count;
    // The bracket expands to the sum of (v - d) squared, so f is the standard deviation about the
    // truncated mean d, exact in integers up to the division.
    const double f = std::sqrt(double((d * count - 2 * sum) * d + squares) / double(count));
    // j and k become the levels by which a quarter and three quarters of the samples are reached;
    // 0 means not found yet, so a quartile at level 0 is stored as 1.
    int32_t j = 0, k = 0;
    int64_t running = 0;
    for (int32_t level = 0; level < 256; ++level) {
        running += histogram[level];
        if (!j && running >= count / 4) j = level ? level : 1;
        if (!k && running >= 3 * count / 4) k = level ? level : 1;
    }
    const bool contrast = (hi - lo + k - j > kT1 && f > kT2) || (f > t3 && d < kT4);
    // Given enough contrast, a mean of 180 with quartiles 150 and 210 (spread 60) puts the
    // threshold at 171: a sample of 170 turns dark, one of 171 light.
    const int64_t threshold = k - j > 49 ? d - 9 : d - 19;
    for (int64_t n = 0; n < count; ++n) {
        const int64_t y = y0 + n / side;
        if (y >= p.h) break;  // rows past the page only lent their samples
        const int64_t x = x0 + n % side < p.w ? x0 + n % side : p.w - 1;
        p.at(x, y) = contrast && samples[n] < threshold ? 0 : 255;
    }
}

// The position after `from` where row changes value, or the row's end.
int64_t NextChange(const int32_t* row, int64_t from, int64_t w)
{
    int64_t x = from + 1;
    while (x < w && row[x] == row[from]) ++x;
    return x;
}

uint64_t RowBits(const int32_t* above, const int32_t* row, int64_t w)
{
    uint64_t bits = 0;
    bool dark = false;
    for (int64_t x = 0; x < w && !dark; ++x) dark = row[x] != 0;
    // A row with no dark pixel costs one bit whatever lies above it.
    if (!dark) return 1;
    int64_t a0 = -1, scan = 0;
    int32_t colour = 0;
    for (;;) {
        int64_t a1 = scan;
        while (a1 < w && row[a1] == colour) ++a1;
        if (a1 >= w) return bits;
        int64_t b1 = a0 + 1;
        while (b1 < w && above[b1] == colour) ++b1;
        if (b1 >= w) return bits + kPassBits;
        const int64_t b2 = NextChange(above, b1, w);
        if (b2 < w && a1 < b2) {
            bits += kPassBits;
            a0 = b2;
            colour = above[b2];
        } else if (std::llabs(a1 - b1) <= 3) {
            bits += OlderVerticalBits(uint32_t(std::llabs(a1 - b1)));
            a0 = a1;
            colour = row[a1];
        } else {
            const int64_t a2 = NextChange(row, a1, w);
            bits += kHorizontalBits + T4RunBits(T4Colour::White, uint32_t(a1 - a0)) +
                    T4RunBits(T4Colour::Black, uint32_t(a2 - a1));
            a0 = a2;
            if (a2 >= w) return bits;
            colour = row[a2];
        }
        // a0 has moved right in each branch that gets here, to b2, a1 or a2, so the loop must end.
        scan = a0 + 1;
    }
}

}  // namespace

int32_t statistics(const uint8_t* page, const uint64_t* width, const int32_t* high, int32_t /*resolution*/,
                   uint16_t mode)
{
    MDBG(3, "", kIndent, "->[%s:%d] %s in\n", VELTRO_HERE);
    // Bad or empty input returns 1, the same value as a blank page; 2 stands for a page too large
    // or an allocation that failed.
    if (!page || !width || !high || *width == 0 || *high <= 0) return 1;
    const int64_t w = int64_t(*width), h = *high;
    const int64_t m = w < h ? w : h;
    const int64_t side = m > 1000 ? m / 150 : 10;
    int32_t* values = nullptr;
    int32_t* samples = nullptr;
    if (w * h > INT32_MAX || !AllocIntVector(uint32_t(w * h), &values) ||
        !AllocIntVector(uint32_t(side * side), &samples)) {
        FreeIntVector(&values);
        MDBG(3, "", kIndent, "<-[%s:%d] %s out(OutofMemory)\n", VELTRO_HERE);
        return 2;
    }
    Plane p{values, w, h};
    if (mode == 1) {
        // Rows follow each other without padding bits, so pixel i is found from its index in the
        // whole page: pixel 10 is bit 5 of byte 1.
        for (int64_t i = 0; i < w * h; ++i) values[i] = (page[i / 8] >> (7 - i % 8)) & 1 ? 255 : 0;
    } else {
        for (int64_t i = 0; i < w * h; ++i) values[i] = page[i];
        const int32_t t3 = OlderBlank().groundLevel > 159 ? 20 : 10;
        for (int64_t y0 = 0; y0 < h; y0 += side) {
            // Comes about when h % side is 1, as with 101 rows and blocks of 10.
            if (y0 == h - 1) {  // a block row on the last row only whitens it
                for (int64_t x = 0; x < w; ++x) p.at(x, y0) = 255;
                continue;
            }
            for (int64_t x0 = 0; x0 < w; x0 += side) BinariseBlock(p, x0, y0, side, samples, t3);
        }
    }
    for (int64_t i = 0; i < w * h; ++i) values[i] = values[i] == 0 ? 1 : 0;
    uint64_t e = 0;
    // Row 0 has no row above it and adds nothing, so an all-light page of h rows totals h - 1.
    for (int64_t r = 1; r < h; ++r) e += RowBits(values + (r - 1) * w, values + r * w, w);
    FreeIntVector(&values);
    FreeIntVector(&samples);
    MDBG(9, "", kIndent, "[%s:%d] a1=%d,a2=%d,b1=%d,b2=%d,g4Code=%d\n", VeltroSourceName(__FILE__), __LINE__, -1,
         -1, -1, -1, int(e));
    bool blank;
    // The limit is fixed for larger pages and grows with the area for small ones: 400 x 300 is
    // blank up to 11999 bits, 501 x 300 up to 16383.
    if (w > 999 || h > 999)
        blank = e <= 0x5FFF;
    else if (w > 500 || h > 500)
        blank = e <= 0x3FFF;
    else
        blank = e < uint64_t(w * h / 10);
    MDBG(3, "", kIndent, "<-[%s:%d] %s out\n", VELTRO_HERE);
    return blank ? 1 : 0;
}
