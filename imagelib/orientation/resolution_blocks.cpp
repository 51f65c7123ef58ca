// Block statistics of the resolution analysis: busy 6 x 6 blocks, flat and modal 8 x 8
// blocks.
#include <algorithm>
#include <cstring>

#include "imagelib/orientation/resolution_analysis.h"
#include "imagelib/orientation/resolution_planes.h"

namespace {

// A pixel shifted right by 3 gives 0 to 31, so one bin covers eight gray levels.
constexpr int32_t kBins = 32;

// Returns a bin index, not a count, and -1 when no bin in the range holds at least 3 pixels.
int32_t FirstAbove2(const int32_t* k, int32_t from, int32_t to)
{
    for (int32_t i = from; i <= to && i < kBins; ++i)
        if (k[i] > 2) return i;
    return -1;
}

int32_t LastAbove2(const int32_t* k, int32_t from, int32_t to)
{
    for (int32_t i = std::min(to, kBins - 1); i >= from; --i)
        if (k[i] > 2) return i;
    return -1;
}

// The spread test of one block histogram (32 bins of pixel >> 3).
bool IsBusy(const int32_t* k)
{
    int32_t u = 0, v = 0;
    for (int32_t i = 0; i < kBins; ++i) {
        if (k[i] > 4) ++u;
        else if (k[i] >= 3) ++v;
    }
    // Six bins of 3 pixels and one of 5, together 23 of the block's 36, are enough to make it
    // busy.
    if (u > 7 || (v > 5 && u >= 1)) return true;
    // What goes on from here has at least four bins above 4 pixels, or two or three of them along
    // with three or more bins of 3 or 4.
    if (u <= 3 && (v <= 2 || u <= 1)) return false;

    const int32_t f = FirstAbove2(k, 0, kBins - 1);
    int32_t lo = 0;
    if (f >= 0) {
        int32_t j = f;
        while (j + 1 < kBins && k[j + 1] > 0) ++j;
        // The end of the unbroken run of non-empty bins that starts at f: with bins 3 to 6 filled
        // and 7 empty, lo is 6. A run that reaches the last bin falls back to its start.
        lo = j == kBins - 1 ? f : j;
    }
    const int32_t c = LastAbove2(k, 0, kBins - 1);
    int32_t hi = kBins - 1;
    if (c >= 0) {
        hi = c;
        for (int32_t z = c + 1; z >= 0; --z) {
            if (z == kBins || k[z] == 0) {
                hi = z + 1;
                break;
            }
        }
    }
    const int32_t m = (lo + hi) / 2;
    // Bin m belongs to both halves. A half without a bin above 2 yields -1, which enters the
    // comparisons below as a plain number.
    const int32_t h1 = FirstAbove2(k, 0, m), g1 = LastAbove2(k, 0, m);
    const int32_t b1 = m > kBins - 1 ? -1 : FirstAbove2(k, m, kBins - 1);
    const int32_t c1 = m > kBins - 1 ? -1 : LastAbove2(k, m, kBins - 1);
    // Two tight groups far apart are not busy: with h1 = 2, g1 = 3, b1 = 28 and c1 = 29 the
    // overall span is wide, but neither half spreads over more than 4 bins and the gap between
    // them is more than 4.
    return (g1 > h1 + 4 || c1 > b1 + 4 || b1 <= g1 + 4) && c1 > h1 + 6;
}

int32_t AnyBusyBlock(const uint8_t* page, int32_t rowDistance, int32_t h, bool countWhite)
{
    if (!page || rowDistance <= 0 || h <= 0) return 0;
    // Pixels left over at the right and bottom, fewer than 6, are not examined.
    for (int32_t by = 0; by < h / 6; ++by) {
        for (int32_t bx = 0; bx < rowDistance / 6; ++bx) {
            int32_t k[kBins] = {};
            for (int32_t y = 0; y < 6; ++y) {
                const uint8_t* row = page + int64_t(by * 6 + y) * rowDistance + bx * 6;
                // Only the exact value 255 is left out; 254 still counts in the top bin.
                for (int32_t x = 0; x < 6; ++x)
                    if (countWhite || row[x] != 255) ++k[row[x] >> 3];
            }
            if (IsBusy(k)) return 1;
        }
    }
    return 0;
}

}  // namespace

int32_t ArBusyBlock(const uint8_t* page, int32_t rowDistance, int32_t h)
{
    return AnyBusyBlock(page, rowDistance, h, false);
}

int32_t ArBusyBlockAll(const uint8_t* page, int32_t rowDistance, int32_t h)
{
    return AnyBusyBlock(page, rowDistance, h, true);
}

ZRResult ArFlatBlocks(uint8_t* page, int32_t w, int32_t h, int32_t* table, int32_t n)
{
    // The table is indexed by pixel value, hence at least 256 entries.
    if (n < 256 || !page || !table || w <= 0 || h <= 0) return ZR_ERR_PARAM;
    std::memset(table, 0, sizeof(int32_t) * size_t(n));
    for (int32_t by = 0; by < h / 8; ++by) {
        for (int32_t bx = 0; bx < w / 8; ++bx) {
            uint8_t* block = page + int64_t(by) * 8 * w + bx * 8;
            uint8_t lo = 255, hi = 0;
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t x = 0; x < 8; ++x) {
                    lo = std::min(lo, block[int64_t(y) * w + x]);
                    hi = std::max(hi, block[int64_t(y) * w + x]);
                }
            // A spread of exactly 32, such as 200 to 232, still counts as flat.
            if (hi - lo > 32) continue;
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t x = 0; x < 8; ++x) {
                    uint8_t& p = block[int64_t(y) * w + x];
                    ++table[p];
                    // Changes the caller's page. Blocks do not overlap, so whitening one cannot
                    // alter the test of the next, but a second call would count these pixels as
                    // 255.
                    p = 255;
                }
        }
    }
    return ZR_SUCCESS;
}

ZRResult ArBlockModes(const uint8_t* page, int32_t rowDistance, int32_t h, uint8_t** slot, int32_t* across,
                      int32_t* down, ZROwnerTag tag)
{
    if (!page || !slot || !across || !down || rowDistance <= 0 || h <= 0) return ZR_ERR_PARAM;
    *across = rowDistance / 8;
    *down = h / 8;
    uint8_t* out = nullptr;
    // The block counts are already stored at this point, so the caller sees them even when the
    // plane cannot be had.
    ZRResult r = ArOutputPlane(slot, int64_t(*across) * *down, 0, tag, &out);
    if (r != ZR_SUCCESS) return r;
    for (int32_t by = 0; by < *down; ++by) {
        for (int32_t bx = 0; bx < *across; ++bx) {
            int32_t k[kBins] = {};
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t x = 0; x < 8; ++x) ++k[page[int64_t(by * 8 + y) * rowDistance + bx * 8 + x] >> 3];
            int32_t best = k[1] > k[0] ? 1 : 0;
            // From bin 2 on, a tie goes to the brighter bin: 32 pixels each in bins 1 and 31 give
            // 248. Between bins 0 and 1 the darker one wins.
            for (int32_t i = 2; i < kBins; ++i)
                if (k[i] >= k[best]) best = i;
            out[int64_t(by) * *across + bx] = uint8_t(8 * best);
        }
    }
    return ZR_SUCCESS;
}
