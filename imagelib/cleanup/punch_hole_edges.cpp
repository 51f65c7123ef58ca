// Sobel energy above the page's most common energy marks edges; on a dark backing the
// bright paper is marked as well, so holes show as unmarked islands.
#include "imagelib/cleanup/punch_hole_edges.h"

#include "imagelib/cleanup/punch_hole_records.h"
#include "imagelib/services/allocator.h"
#include "imagelib/utilkit/kit_masks.h"

namespace {

constexpr int64_t kEnergyBins = 0x200000;  // the largest energy is 2,080,800
// Energies below this are counted one by one; above it in coarse bins of this width.
constexpr int64_t kFineBins = 0x10000;
constexpr int64_t kCoarseBins = kEnergyBins / kFineBins;

// Sobel energy of the inner columns of row y into e[1..w-2].
void SobelRow(const uint8_t* g, int64_t w, int64_t y, int32_t* e)
{
    const uint8_t *n = g + (y - 1) * w, *c = g + y * w, *s = g + (y + 1) * w;
    for (int64_t x = 1; x + 1 < w; ++x) {
        const int gx = (n[x + 1] + 2 * c[x + 1] + s[x + 1]) - (n[x - 1] + 2 * c[x - 1] + s[x - 1]);
        const int gy = (s[x - 1] + 2 * s[x] + s[x + 1]) - (n[x - 1] + 2 * n[x] + n[x + 1]);
        e[x] = gx * gx + gy * gy;
    }
}

// Calls visit(x, y, energy) for every inner pixel, a row at a time.
template <typename Visit>
bool ForEachEnergy(const uint8_t* gray, int w, int h, Visit visit)
{
    int32_t* row = static_cast<int32_t*>(AllocateMemory(nullptr, uint64_t(w > 0 ? w : 1) * 4, 0));
    if (!row) return false;
    for (int64_t y = 1; y + 1 < h; ++y) {
        SobelRow(gray, w, y, row);
        for (int64_t x = 1; x + 1 < w; ++x) visit(x, y, row[x]);
    }
    FreeMemory(row);
    return true;
}

// The smallest energy of the highest count among `bins` counters from `first` on.
int64_t Peak(const int32_t* counts, int64_t bins, int64_t first, int32_t* best)
{
    int64_t at = first;
    *best = counts[0];
    for (int64_t i = 1; i < bins; ++i)
        if (counts[i] > *best) *best = counts[i], at = first + i;
    return at;
}

}  // namespace

int64_t phrEnergyMode(const uint8_t* gray, int w, int h)
{
    // Page energies crowd near zero: a fine histogram of the low energies decides unless
    // some coarse bin above holds more pixels than its best value, and only then are the
    // high energies counted one by one.
    int32_t* fine = static_cast<int32_t*>(AllocateMemory(nullptr, (kFineBins + kCoarseBins) * 4, kAllocZeroFill));
    if (!fine) return -1;
    int32_t* coarse = fine + kFineBins;
    const bool counted = ForEachEnergy(gray, w, h, [&](int64_t, int64_t, int32_t e) {
        if (e < kFineBins) ++fine[e];
        else ++coarse[e / kFineBins];
    });
    int32_t fineBest = 0, coarseBest = 0;
    int64_t mode = Peak(fine, kFineBins, 0, &fineBest);
    Peak(coarse, kCoarseBins, 0, &coarseBest);
    FreeMemory(fine);
    if (!counted) return -1;
    if (fineBest >= coarseBest) return mode;
    int32_t* high = static_cast<int32_t*>(AllocateMemory(nullptr, (kEnergyBins - kFineBins) * 4, kAllocZeroFill));
    if (!high) return -1;
    const bool recounted = ForEachEnergy(gray, w, h, [&](int64_t, int64_t, int32_t e) {
        if (e >= kFineBins) ++high[e - kFineBins];
    });
    int32_t highBest = 0;
    const int64_t highMode = Peak(high, kEnergyBins - kFineBins, kFineBins, &highBest);
    FreeMemory(high);
    if (!recounted) return -1;
    return highBest > fineBest ? highMode : mode;
}

bool phrMarkEdges(const uint8_t* gray, int w, int h, int background, uint8_t* mask)
{
    const int64_t mode = phrEnergyMode(gray, w, h);
    if (mode < 0) return false;
    const bool marked = ForEachEnergy(gray, w, h, [&](int64_t x, int64_t y, int32_t e) {
        if (e - mode >= 5001) mask[y * w + x] |= kPhrEdge;
    });
    if (!marked) return false;
    if (background <= 100)
        for (int64_t i = 0; i < int64_t(w) * h; ++i)
            if (gray[i] >= 101) mask[i] |= kPhrEdge;
    return ikDilateFlag(mask, w, h, 1, 1, kPhrEdge, nullptr) == 0 && ikErodeFlag(mask, w, h, 1, 1, kPhrEdge, nullptr) == 0;
}
