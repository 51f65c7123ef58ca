// crop and crop2D: two profiles of step1 entries, searched from both ends for entries
// above 36, then the fix-up of an empty range.
#include "imagelib/blankpage/older_blank_state.h"
#include "imagelib/blankpage/older_code_size.h"
#include "imagelib/helpers/matrix_alloc.h"
#include "imagelib/services/logger.h"

namespace {

constexpr const char* kIndent = "      ";
constexpr int64_t kCounts = 36;

// Row or column searches over a filled profile: the first and the last entry that counts,
// times the step; a search that finds nothing keeps the old value.
void Search(const int64_t* profile, int32_t entries, uint64_t step, uint64_t* first, uint64_t* last)
{
    for (int32_t k = 0; k < entries; ++k)
        if (profile[k] > kCounts) {
            *first = step * uint64_t(k);
            break;
        }
    for (int32_t k = entries - 1; k >= 0; --k)
        if (profile[k] > kCounts) {
            *last = step * uint64_t(k);
            break;
        }
}

void FixUp(uint64_t w, uint64_t h)
{
    OlderBlankState& s = OlderBlank();
    if (s.istr == s.iend) {
        s.istr = 0;
        s.iend = h - 1;
    } else if (s.jstr == s.jend) {
        s.jstr = 0;
        s.jend = w - 1;
    }
}

// Fills the row and column profiles with rowEntry(row) and columnEntry(column) of the
// sampled rows and columns, searches them and fixes up. 1, or 2 without a profile.
template <typename RowEntry, typename ColumnEntry>
int32_t FindArea(uint64_t w, uint64_t h, int32_t step1, RowEntry rowEntry, ColumnEntry columnEntry)
{
    int64_t* rows = nullptr;
    int64_t* columns = nullptr;
    if (step1 <= 0 || !AllocLongVector(uint32_t(step1), &rows) || !AllocLongVector(uint32_t(step1), &columns)) {
        FreeLongVector(&rows);
        MDBG(3, "", kIndent, "<-[%s:%d] %s out(OutofMemory)\n", VELTRO_HERE);
        return 2;
    }
    const uint64_t rstep = h / uint64_t(step1), cstep = w / uint64_t(step1);
    for (int32_t k = 0; k < step1; ++k) {
        rows[k] = rowEntry(uint64_t(k) * rstep);
        columns[k] = columnEntry(uint64_t(k) * cstep);
    }
    OlderBlankState& s = OlderBlank();
    Search(rows, step1, rstep, &s.istr, &s.iend);
    Search(columns, step1, cstep, &s.jstr, &s.jend);
    FixUp(w, h);
    MDBG(9, "", kIndent, "[%s:%d] istr=%d,iend=%d,jstr=%d,jend=%d\n", VeltroSourceName(__FILE__), __LINE__,
         int(s.istr), int(s.iend), int(s.jstr), int(s.jend));
    FreeLongVector(&rows);
    FreeLongVector(&columns);
    return 1;
}

}  // namespace

int32_t crop(const uint8_t* input, uint64_t w, uint64_t h, int32_t /*resolution*/, uint16_t mode, int32_t step1)
{
    MDBG(3, "", kIndent, "->[%s:%d] %s in\n", VELTRO_HERE);
    if (!input || w == 0 || h == 0) return 1;
    if (mode != 8 && mode != 24) {
        FixUp(w, h);
        return 1;
    }
    const uint64_t bytes = mode == 24 ? 3 : 1;
    const uint64_t line = w * bytes;
    return FindArea(
        w, h, step1,
        [&](uint64_t row) {
            int64_t sum = 0;
            for (uint64_t i = 0; i < line; ++i) sum += input[row * line + i];
            return sum / int64_t(line);
        },
        [&](uint64_t column) {
            int64_t sum = 0;
            for (uint64_t y = 0; y < h; ++y)
                for (uint64_t b = 0; b < bytes; ++b) sum += input[y * line + column * bytes + b];
            return sum / int64_t(h);
        });
}

int32_t crop2D(uint8_t** input, uint64_t w, uint64_t h, int32_t /*resolution*/, uint16_t mode, int32_t step1)
{
    MDBG(3, "", kIndent, "->[%s:%d] %s in\n", VELTRO_HERE);
    if (!input || w == 0 || h == 0 || mode != 8) return 1;
    return FindArea(
        w, h, step1,
        [&](uint64_t row) {
            int64_t sum = 0;
            for (uint64_t x = 0; x < w; ++x) sum += input[row][x];
            return sum;
        },
        [&](uint64_t column) {
            int64_t sum = 0;
            for (uint64_t y = 0; y < h; ++y) sum += input[y][column];
            return sum;
        });
}
