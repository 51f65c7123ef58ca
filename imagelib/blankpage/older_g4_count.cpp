// DoG4Coding: code lengths only, from the T.4 tables, on change lists of (position, colour).
// A row is counted only when its last pixel repeats the one before it (the end element is
// appended there), and only counted rows become the reference.
#include <cstdlib>
#include <utility>

#include "imagelib/blankpage/older_blank_state.h"
#include "imagelib/blankpage/older_code_size.h"
#include "imagelib/blankpage/t4_codes.h"
#include "imagelib/helpers/matrix_alloc.h"
#include "imagelib/services/logger.h"

namespace {

// Estimates the Group 4 size of a two-level matrix without producing any code bits. For each row
// of the document area, BuildRow turns pixels into a change list, OneDimensional or TwoDimensional
// adds up code lengths, and the list then becomes the reference for the next counted row.
// DoG4Coding owns the two lists, swaps them row by row and compares the total with the reference
// size.
constexpr const char* kIndent = "      ";
constexpr uint32_t kPassBits = 4;

struct ChangeList {
    int64_t* position = nullptr;
    uint8_t* colour = nullptr;
    uint32_t count = 0;
};

uint32_t RunBits(uint8_t colour, uint64_t run)
{
    return T4RunBits(colour ? T4Colour::White : T4Colour::Black, uint32_t(run));
}

// Fills the list from row[from .. to - 1]; true when the row is to be counted.
bool BuildRow(const uint8_t* row, uint64_t from, uint64_t to, ChangeList* list)
{
    // Each list opens with an imaginary white element, so a row starting black yields a white run
    // of 0 first, as T.4 expects. Pixels 1 1 0 0 give (0, 1), (2, 0), (4, 1).
    list->position[0] = 0;
    list->colour[0] = 1;
    list->count = 1;
    for (uint64_t c = from; c < to; ++c) {
        if (row[c] != list->colour[list->count - 1]) {
            list->position[list->count] = int64_t(c);
            list->colour[list->count++] = row[c];
        } else if (c == to - 1) {
            list->position[list->count] = int64_t(to);
            list->colour[list->count++] = 1;
            return true;
        }
    }
    return false;
}

uint64_t OneDimensional(const ChangeList& cur)
{
    uint64_t bits = 0;
    for (uint32_t i = 0; i + 1 < cur.count; ++i)
        bits += RunBits(cur.colour[i], uint64_t(cur.position[i + 1] - cur.position[i]));
    return bits;
}

// Against the reference list; entries past its end read as the row's end.
uint64_t TwoDimensional(const ChangeList& cur, const ChangeList& ref, int64_t end)
{
    auto refAt = [&](uint32_t s) { return s < ref.count ? ref.position[s] : end; };
    auto curAt = [&](uint32_t i) { return i < cur.count ? cur.position[i] : end; };
    uint64_t bits = 0;
    int64_t a0 = cur.position[0];
    uint8_t colour = 1;
    uint32_t ia1 = 1, s = 1, steps = 0;
    for (;;) {
        const int64_t a1 = curAt(ia1), b1 = refAt(s), b2 = refAt(s + 1);
        // Pass mode: a reference run ends before the next change. The colour stays and ia1 does
        // not move; s grows by 2 each time, so the passes end once b1 reads as the row's end.
        if (b2 < a1 && b1 != end) {
            bits += kPassBits;
            s += 2;
            a0 = b2;
            continue;
        }
        // Vertical mode, for a change at most 3 columns from the reference one. Below an identical
        // row, 1 1 0 0 costs 1 bit here and then 2 bits for the closing black run of 2.
        if (b1 != end && b2 >= a1 && std::llabs(a1 - b1) <= 3) {
            bits += OlderVerticalBits(uint32_t(std::llabs(a1 - b1)));
            ++s;
            a0 = a1;
            colour = ia1 < cur.count ? cur.colour[ia1] : 1;
            ++ia1;
        } else if (a1 == end) {
            return bits + RunBits(colour, uint64_t(end - a0));
        } else {
            const int64_t a2 = curAt(ia1 + 1);
            // Horizontal mode counts the two runs alone, with no bits for a mode prefix.
            bits += RunBits(colour, uint64_t(a1 - a0)) + RunBits(colour ? 0 : 1, uint64_t(a2 - a1));
            a0 = a2;
            colour = ia1 + 1 < cur.count ? cur.colour[ia1 + 1] : 1;
            ia1 += 2;
            // Moves the reference on to the first change at or after the new a0.
            if (b1 < a2)
                while (refAt(s) < a2 && s < ref.count) ++s;
        }
        // Every step that gets here uses up at least one element of cur, so its count bounds the
        // loop.
        if (a0 == end || ++steps >= cur.count) return bits;
    }
}

void Release(ChangeList* a, ChangeList* b)
{
    FreeLongVector(&a->position);
    FreeByteVector(&a->colour);
    FreeLongVector(&b->position);
    FreeByteVector(&b->colour);
}

}  // namespace

uint32_t OlderVerticalBits(uint32_t distance)
{
    // The table is centred on index 3, and codes to the left and right are equally long, so the
    // absolute distance is enough: 1, 3, 6 and 7 bits for 0 to 3.
    return kT4Vertical[3 + distance].length;
}

int32_t DoG4Coding(uint8_t** BWgray, uint64_t width, uint64_t high, uint64_t ReferenceSize)
{
    MDBG(3, "", kIndent, "->[%s:%d] %s in\n", VELTRO_HERE);
    const OlderBlankState& s = OlderBlank();
    const uint64_t rowEnd = s.iend < high ? s.iend : high;
    const uint64_t colEnd = s.jend < width ? s.jend : width;
    // Room for the start element, a change at each column and the end element.
    const uint64_t entries = width + 2;
    ChangeList cur, ref;
    if (!BWgray || entries > UINT32_MAX || !AllocLongVector(uint32_t(entries), &cur.position) ||
        !AllocByteVector(uint32_t(entries), &cur.colour) || !AllocLongVector(uint32_t(entries), &ref.position) ||
        !AllocByteVector(uint32_t(entries), &ref.colour)) {
        // The pointers start null and allocation stops at the first failure, so Release is given
        // whatever was obtained so far.
        Release(&cur, &ref);
        MDBG(3, "", kIndent, "<-[%s:%d] %s out(OutofMemory)\n", VELTRO_HERE);
        return 2;
    }
    ref.count = 1;  // no reference yet: only the start element
    uint64_t total = 0;
    for (uint64_t b = s.istr; b < rowEnd && s.jstr < colEnd; ++b) {
        if (!BuildRow(BWgray[b], s.jstr, colEnd, &cur)) continue;
        // Only matrix row 0 is coded on its own. If the area starts lower or row 0 was skipped,
        // the first counted row meets a reference with no changes.
        total += b == 0 ? OneDimensional(cur) : TwoDimensional(cur, ref, int64_t(colEnd));
        // Exchanges the buffers without copying pixels; a skipped row never gets here and leaves
        // the reference alone.
        std::swap(cur, ref);
    }
    Release(&cur, &ref);
    MDBG(9, "", kIndent, "[%s:%d] TolCodeNum=%d\n", VeltroSourceName(__FILE__), __LINE__, int(total));
    // A total equal to the reference is not blank; an empty area totals 0 and is blank for any
    // nonzero reference.
    return total < ReferenceSize ? 1 : 0;
}
