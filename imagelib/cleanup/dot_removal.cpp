// Window counts run in row order: a running count per column of the black pixels in
// rows y - r .. y + r, then a sliding sum of those along the row. The result equals the
// column-wise sliding count over unpacked planes, at a fraction of the memory traffic.
#include <cstring>

#include "imagelib/cleanup/dot_removal.h"
#include "imagelib/services/allocator.h"

namespace {

// Black pixels of a packed row as 0/1 bytes, in the given polarity.
void UnpackBlack(const uint8_t* row, uint32_t width, bool zeroIsBlack, uint8_t* black)
{
    const uint8_t flip = zeroIsBlack ? 1 : 0;
    for (uint32_t x = 0; x < width; ++x) black[x] = uint8_t(((row[x >> 3] >> (7 - (x & 7))) & 1) ^ flip);
}

void AddRow(uint16_t* columnCounts, const uint8_t* black, uint32_t width, int sign)
{
    if (sign > 0)
        for (uint32_t x = 0; x < width; ++x) columnCounts[x] = uint16_t(columnCounts[x] + black[x]);
    else
        for (uint32_t x = 0; x < width; ++x) columnCounts[x] = uint16_t(columnCounts[x] - black[x]);
}

}  // namespace

int bwDespeckle(const uint8_t* source, uint8_t** destination, uint32_t width, uint32_t height,
                uint8_t radius, uint8_t dotsNumber, char mode, int zeroIsBlack)
{
    if (mode != kDotRemovalBW) return -4;
    if (!source || !destination) return -2;
    const uint64_t rowBytes = (uint64_t(width) + 7) / 8;
    const uint64_t pageBytes = rowBytes * height;
    const bool isZeroBlack = (zeroIsBlack & 1) != 0;
    const uint32_t r = radius;
    // Work: the packed input (the source may be overwritten in place), the unpacked rows
    // of the window ring, the column counts and one result row.
    const uint64_t ringRows = uint64_t(2) * r + 2 < height + 1ull ? uint64_t(2) * r + 2 : height + 1ull;
    const uint64_t countBytes = (uint64_t(width) * sizeof(uint16_t) + 15) & ~uint64_t(15);
    const uint64_t workBytes = countBytes + ringRows * width + pageBytes;
    uint8_t* work = static_cast<uint8_t*>(AllocateMemory(nullptr, workBytes, kAllocZeroFill));
    if (!work) return -2;
    // Each column count holds at most 2r + 1 <= 511 pixels, so 16 bits suffice.
    uint16_t* columnCounts = reinterpret_cast<uint16_t*>(work);
    uint8_t* ring = work + countBytes;
    uint8_t* input = ring + ringRows * width;
    std::memcpy(input, source, pageBytes);

    uint8_t* out = *destination;
    if (out != source) {
        out = static_cast<uint8_t*>(AllocateMemory(*destination, pageBytes, kAllocZeroFill));
        if (!out) {
            FreeMemory(work);
            return -2;
        }
        *destination = out;
    }
    auto ringRow = [&](uint64_t y) { return ring + (y % ringRows) * width; };
    // Rows 0 .. r enter before the first output row.
    uint32_t entered = 0;
    auto enter = [&](uint32_t y) {
        uint8_t* black = ringRow(y);
        UnpackBlack(input + y * rowBytes, width, isZeroBlack, black);
        AddRow(columnCounts, black, width, +1);
    };
    for (; entered < height && entered <= r; ++entered) enter(entered);

    for (uint32_t y = 0; y < height; ++y) {
        if (y > r) AddRow(columnCounts, ringRow(y - r - 1), width, -1);
        const uint8_t* black = ringRow(y);
        uint8_t* o = out + y * rowBytes;
        std::memset(o, 0, rowBytes);
        // Sliding sum of column counts over x - r .. x + r.
        uint32_t sum = 0;
        for (uint32_t x = 0; x < width && x <= r; ++x) sum += columnCounts[x];
        for (uint32_t x = 0; x < width; ++x) {
            if (x > r) sum -= columnCounts[x - r - 1];
            if (x >= 1 && uint64_t(x) + r < width) sum += columnCounts[x + r];
            const bool white = !black[x] || sum <= dotsNumber;
            if (white) o[x >> 3] = uint8_t(o[x >> 3] | (0x80u >> (x & 7)));
        }
        // The row that enters next must not overwrite the ring slot still in use.
        if (entered < height) {
            enter(entered);
            ++entered;
        }
    }
    FreeMemory(work);
    return 0;
}
