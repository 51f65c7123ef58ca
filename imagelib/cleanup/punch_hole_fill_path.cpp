// The second punch-hole path: dark map, hole search in the edge band, repair.
#include "imagelib/cleanup/punch_hole_fill_path.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "imagelib/services/allocator.h"
#include "imagelib/services/call_scope.h"
#include "imagelib/services/logger.h"

namespace {

constexpr uint32_t kLogTrace = 0x80000003;
constexpr uint32_t kLogFailure = 0x80000001;
constexpr int kEdgeBand = 70;  // 0.7 inch of the 100-dpi map

// The format must be a string literal, because it is joined to the prefix at compile time.
#define FPHR_LOG(level, format, ...) \
    MDBG(level, "", "", "[%s:%d] %s " format "\n", "FPHRMain", __LINE__, __func__, ##__VA_ARGS__)

int BitsOf(int scanMode) { return scanMode == 1 ? 1 : scanMode == 2 ? 8 : 24; }
uint32_t DumpKind(int bits) { return bits == 1 ? 1 : bits == 8 ? 2 : 4; }

// 255 where the sampled source pixel is darker than 130; the map's outer ring stays clear.
void BuildDarkMap(const uint8_t* image, int width, int bits, int mapW, int mapH, const std::vector<int>& columns,
                  const std::vector<int>& rows, std::vector<uint8_t>& dark)
{
    // With one bit a pixel, bits / 8 would give 0 channels and the sampling below would have no
    // meaning.
    if (bits == 1) return;
    const int channels = bits / 8;
    // The clear ring gives a dark run at the page border a light pixel to end on. fphrCheckHole
    // recognises the page outline by an extent ending exactly there.
    for (int y = 1; y < mapH - 1; ++y)
        for (int x = 1; x < mapW - 1; ++x) {
            // Rows are packed without padding, so the pixel index times the channel count is the
            // byte offset.
            const uint8_t* p = image + (int64_t(rows[size_t(y)]) * width + columns[size_t(x)]) * channels;
            // The weights add up to 32, so the shift by 5 keeps the range 0..255. For example
            // (100, 140, 200) gives 4260 >> 5 = 133, which counts as light.
            const int level = channels == 1 ? p[0] : (10 * p[0] + 19 * p[1] + 3 * p[2]) >> 5;
            if (level < 130) dark[size_t(y) * size_t(mapW) + size_t(x)] = 255;
        }
}

// Marks the hole's box, bounding light pixels included, so that its remaining dark pixels do not
// start another search.
void Claim(std::vector<uint8_t>& claimed, int mapW, int mapH, const FPHRHole& hole)
{
    for (int y = std::max(0, hole.top); y < std::min(mapH, hole.top + hole.height); ++y)
        for (int x = std::max(0, hole.left); x < std::min(mapW, hole.left + hole.width); ++x)
            claimed[size_t(y) * size_t(mapW) + size_t(x)] = 255;
}

// Scans row by row and lets the first accepted centre claim the hole; a later pixel inside a
// claimed box is skipped even if it would fit better.
void FindHoles(const std::vector<uint8_t>& dark, int mapW, int mapH, FPHRHoleLists* lists)
{
    // Room for the two leading entries and the full square of each radius: 25 x 25 for 12, 17 x 17
    // for 8.
    std::vector<int32_t> largeOffsets(25 * 25 + 2), smallOffsets(17 * 17 + 2);
    FPHRDiscTable large{0, 0, 0, largeOffsets.data()}, small{0, 0, 0, smallOffsets.data()};
    fphrFillDiscTable(12, mapW, mapH, &large);
    fphrFillDiscTable(8, mapW, mapH, &small);
    std::vector<uint8_t> claimed(dark.size(), 0);
    for (int y = 6; y <= mapH - 7; ++y)
        for (int x = 6; x <= mapW - 7; ++x) {
            // On a map 850 pixels wide the side bands are x <= 70 and x >= 780.
            const bool band = x <= kEdgeBand || x >= mapW - kEdgeBand || y <= kEdgeBand || y >= mapH - kEdgeBand;
            const size_t i = size_t(y) * size_t(mapW) + size_t(x);
            if (!band || !dark[i] || claimed[i]) continue;
            // A check adds at most one record to a list, so if a count grew, the new record sits
            // at the old count.
            const int before[3] = {lists->rectangleCount, lists->smallCount, lists->largeCount};
            fphrCheckHole(x, y, dark.data(), mapW, mapH, large, small, lists);
            if (lists->rectangleCount > before[0]) Claim(claimed, mapW, mapH, lists->rectangles[before[0]]);
            if (lists->smallCount > before[1]) Claim(claimed, mapW, mapH, lists->smallRound[before[1]]);
            if (lists->largeCount > before[2]) Claim(claimed, mapW, mapH, lists->largeRound[before[2]]);
        }
}

// Scales map boxes back to source pixels, widened by one map pixel on each side to take in the
// hole's rim. At 200 dpi f is 2048, so left 50 and right 70 become 98 and 142.
void RepairAll(const FPHRHole* holes, int count, int64_t f, int64_t g, uint8_t* out, int width, int height, int bits)
{
    for (int i = 0; i < count; ++i) {
        const FPHRHole& h = holes[i];
        FPHRHoleRepair(int(((h.left - 1) * f) >> 10), int(((h.top - 1) * g) >> 10), int(((h.right + 1) * f) >> 10),
                       int(((h.bottom + 1) * g) >> 10), out, width, height, bits);
    }
}

}  // namespace

// The search is finished before the first repair, so painting one hole cannot change how another
// is found. The map is sampled from image, while the repairs go to *out.
int FPHRMain(const uint8_t* image, int width, int height, int xRes, int yRes, int scanMode, int backgroundColor,
             uint8_t** out)
{
    FPHR_LOG(kLogTrace, "FPHR Start.");
    FPHR_LOG(kLogTrace, "ImageWidth=%d", width);
    FPHR_LOG(kLogTrace, "ImageHeight=%d", height);
    FPHR_LOG(kLogTrace, "XRes=%d, YRes=%d", xRes, yRes);
    FPHR_LOG(kLogTrace, "ScanMode=%d", scanMode);
    FPHR_LOG(kLogTrace, "BGColor=%d", backgroundColor);
    if (!image || !out || width <= 0 || height <= 0 || xRes <= 0 || yRes <= 0) return -2;
    const int bits = BitsOf(scanMode);
    // Rounding up matters for one-bit rows: 10 pixels take 2 bytes.
    const int64_t bytesPerLine = (int64_t(width) * bits + 7) / 8;
    const int64_t size = bytesPerLine * height;
    MDBG_IMG(kLogTrace, image, width, height, int32_t(bytesPerLine), DumpKind(bits), uint32_t(xRes), uint32_t(yRes),
             "FPHRInputImg.tif");

    // A buffer passed in by the caller must hold bytesPerLine * height bytes, since the copy below
    // fills that much.
    if (!*out) {
        *out = static_cast<uint8_t*>(AllocateMemory(nullptr, uint64_t(size), kAllocZeroFill));
        if (!*out) {
            FPHR_LOG(kLogFailure, "Memory allocate failed.");
            return -1;
        }
    }
    std::memcpy(*out, image, size_t(size));
    // One-bit pages have no dark map: the copy is the result.
    const int mapW = int(int64_t(width) * 100 / xRes), mapH = int(int64_t(height) * 100 / yRes);
    // A tiny page can shrink to nothing: 2 pixels at 300 dpi give a map width of 0, and the plain
    // copy is the result.
    if (bits != 1 && mapW > 0 && mapH > 0) {
        // Source pixels per map pixel in 1/1024 units: 300 dpi gives 3072, exactly 3 pixels. Both
        // this and the map size round down, which keeps the sampled columns and rows inside the
        // page.
        const int64_t f = int64_t(xRes) * 1024 / 100, g = int64_t(yRes) * 1024 / 100;
        try {
            std::vector<int> columns(static_cast<size_t>(mapW)), rows(static_cast<size_t>(mapH));
            for (int x = 0; x < mapW; ++x) columns[size_t(x)] = int((int64_t(x) * f) >> 10);
            for (int y = 0; y < mapH; ++y) rows[size_t(y)] = int((int64_t(y) * g) >> 10);
            std::vector<uint8_t> dark(size_t(mapW) * size_t(mapH), 0);
            BuildDarkMap(image, width, bits, mapW, mapH, columns, rows, dark);
            // The three lists of 100 records live on the heap rather than taking up stack space.
            auto lists = std::make_unique<FPHRHoleLists>();
            FindHoles(dark, mapW, mapH, lists.get());
            RepairAll(lists->rectangles, lists->rectangleCount, f, g, *out, width, height, bits);
            RepairAll(lists->smallRound, lists->smallCount, f, g, *out, width, height, bits);
            RepairAll(lists->largeRound, lists->largeCount, f, g, *out, width, height, bits);
        } catch (const std::bad_alloc&) {
            NoteFailedAllocation();  // the call answers out of memory if it gives up
            FPHR_LOG(kLogFailure, "Memory allocate failed.");
            // *out stays allocated on this path, so the caller still has to release it.
            return -1;
        }
    }
    MDBG_IMG(kLogTrace, *out, width, height, int32_t(bytesPerLine), DumpKind(bits), uint32_t(xRes), uint32_t(yRes),
             "FPHROutputImg.tif");
    FPHR_LOG(kLogTrace, "FPHR End.");
    return 0;
}
