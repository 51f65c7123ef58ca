// CheckEdge: the page colour and dark or light borders along the four edges, from the
// dominant ten-level class of each row and column of the outer quarters.
#include <algorithm>

#include "imagelib/cleanup/gray_quality_steps.h"
#include "imagelib/helpers/matrix_alloc.h"
#include "imagelib/services/logger.h"

namespace {

// Reduces rows and columns near the page edges to one brightness class each, then looks along the
// four resulting profiles for the first sharp jump, which marks where a border ends. DominantClass
// fills the profiles, ReadProfile turns each into a Side, and CheckEdge weighs the four sides
// against one another to settle the page colour before it accepts or drops a border. SetCrop
// changes a process-wide setting that later CheckEdge calls read.
int32_t gIsCrop = 0;

constexpr int kClasses = 26;

template <typename Pixel>
uint8_t DominantClass(uint64_t count, Pixel pixel)
{
    // Byte values up to 255 divided by 10 give classes 0 to 25, so 26 bins suffice. max_element
    // returns the first maximum, so a tie goes to the lower class.
    uint64_t hist[kClasses] = {};
    for (uint64_t i = 0; i < count; ++i) ++hist[pixel(i) / 10];
    return uint8_t(std::max_element(hist, hist + kClasses) - hist);
}

struct Side {
    int16_t outer = -1, inner = 0;
    uint64_t shift = 0;
};

Side ReadProfile(const uint8_t* profile, uint64_t len)
{
    Side s;
    // The caller fills profiles from index 3, so the first pair to compare is 3 and 4. A jump
    // needs at least three classes: 2, 2, 20 at indexes 3 to 5 gives outer 20, inner 200 and shift
    // 5.
    for (uint64_t k = 4; k < len; ++k)
        if (std::abs(int(profile[k - 1]) - int(profile[k])) > 2) {
            s.outer = int16_t(10 * profile[k - 1]);
            s.inner = int16_t(10 * profile[k]);
            s.shift = k;
            return s;
        }
    s.inner = int16_t(len > 0 ? 10 * profile[len - 1] : 0);
    return s;
}

}  // namespace

void SetCrop(int32_t set)
{
    MDBG(6, "", kGrayTrace1, "[%s:%d] set=%d\n", GRAY_HERE, set);
    gIsCrop = set;
    MDBG(3, "", kGrayTrace1, "[%s:%d] %s out(IsCrop=%d)\n", VELTRO_HERE, gIsCrop);
}

void CheckEdge(const uint8_t* work, uint64_t h, uint64_t w, uint64_t* ShiftPixelTop, uint64_t* ShiftPixelDown,
               uint64_t* ShiftPixelLeft, uint64_t* ShiftPixelRight, uint8_t* MainColor, uint8_t* MarkedColor)
{
    MDBG(4, "", kGrayTrace3, "->[%s:%d] %s in\n", VELTRO_HERE);
    const uint64_t rows = h / 4, cols = w / 4;
    uint8_t* profiles = nullptr;
    *ShiftPixelTop = *ShiftPixelDown = *ShiftPixelLeft = *ShiftPixelRight = 0;
    // Without its profiles the check reports no borders and no colour.
    if (!AllocByteVector(uint32_t(2 * (rows + cols) + 1), &profiles)) {
        *MainColor = *MarkedColor = 0;
        return;
    }
    // One block holds the four profiles back to back, and each is indexed by distance from its own
    // edge. The extra byte in the request keeps its size above zero on tiny pages.
    uint8_t* top = profiles;
    uint8_t* bottom = top + rows;
    uint8_t* left = bottom + rows;
    uint8_t* right = left + cols;
    for (uint64_t k = 3; k < rows; ++k) {
        top[k] = DominantClass(w, [&](uint64_t i) { return work[k * w + i]; });
        bottom[k] = DominantClass(w, [&](uint64_t i) { return work[(h - 1 - k) * w + i]; });
    }
    for (uint64_t k = 3; k < cols; ++k) {
        left[k] = DominantClass(h, [&](uint64_t i) { return work[i * w + k]; });
        right[k] = DominantClass(h, [&](uint64_t i) { return work[i * w + (w - 1 - k)]; });
    }
    Side sides[4] = {ReadProfile(top, rows), ReadProfile(bottom, rows), ReadProfile(left, cols), ReadProfile(right, cols)};
    FreeByteVector(&profiles);

    int largest = 0, smallest = 0;
    for (int i = 1; i < 4; ++i) {
        if (sides[i].inner > sides[largest].inner) largest = i;
        if (sides[i].inner < sides[smallest].inner) smallest = i;
    }
    int main = sides[0].inner;
    // Equal indexes mean that all four inner values agree. Otherwise one highest and one lowest
    // side are left out and the other two averaged: 190, 200, 210 and 220 give 205.
    if (largest != smallest) {
        int total = 0;
        for (int i = 0; i < 4; ++i)
            if (i != largest && i != smallest) total += sides[i].inner;
        main = total / 2;
    }
    int marked = 0, outers = 0;
    for (Side& s : sides) {
        // An outer colour close to the page colour is no border. With main at 205, outers from 165
        // to 235 are dropped and their shift returns to 0.
        if (s.outer >= main - 40 && s.outer <= main + 30) s.outer = -1, s.shift = 0;
        if (s.outer != -1) marked += s.outer, ++outers;
    }
    *MainColor = uint8_t(main);
    *MarkedColor = uint8_t(outers ? marked / outers : main);
    // With the setting at 1 the shifts keep the zeros written at the start, while both colours are
    // still reported.
    if (gIsCrop != 1) {
        *ShiftPixelTop = sides[0].shift;
        *ShiftPixelDown = sides[1].shift;
        *ShiftPixelLeft = sides[2].shift;
        *ShiftPixelRight = sides[3].shift;
    }
    MDBG(10, "", kGrayTrace3,
         "[%s:%d] ShiftPixelTop=%ld\n%28sShiftPixelDown=%ld\n%28sShiftPixelLeft=%ld\n%24s    ShiftPixelRight=%ld\n"
         "%28sMainColor=%d\n%28sMarkedColor=%d \n",
         GRAY_HERE, long(*ShiftPixelTop), "", long(*ShiftPixelDown), "", long(*ShiftPixelLeft), "",
         long(*ShiftPixelRight), "", *MainColor, "", *MarkedColor);
    MDBG(4, "", kGrayTrace3, "<-[%s:%d] %s out\n", VELTRO_HERE);
}
