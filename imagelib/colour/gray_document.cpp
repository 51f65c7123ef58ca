// GrayDocument: histogram, highlight and shadow points, tone table through the contrast
// curve, one lookup a pixel.
#include "imagelib/colour/gray_document.h"

#include <algorithm>
#include <cstring>

#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/tone_table.h"

namespace {

// Turns a page into contrast-adjusted 8-bit gray in two passes over the same gray rows.
// GrayDocument first reduces a page of 24 or more bits a pixel to a packed work image, then counts
// levels into a histogram. FindTonePoints reads highlight and shadow from it, or reports a black
// page, which skips the tone table and is written as zeros. Otherwise the points go into a
// 256-entry table that the second pass applies. The histogram must be complete before the first
// write, because the destination may be the source.
constexpr uint8_t kContrastCurve[256] = {
    0,   0,   0,   0,   0,   0,   1,   1,   1,   1,   1,   1,   2,   2,   2,   2,
    2,   3,   3,   3,   3,   3,   4,   4,   4,   4,   5,   5,   5,   6,   6,   6,
    7,   7,   7,   8,   8,   8,   9,   9,   10,  10,  10,  11,  11,  12,  12,  13,
    13,  14,  15,  15,  16,  16,  17,  18,  18,  19,  20,  20,  21,  22,  23,  24,
    24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,  38,  39,
    41,  42,  43,  44,  46,  47,  48,  50,  51,  53,  54,  56,  57,  59,  60,  62,
    64,  65,  67,  69,  70,  72,  74,  76,  78,  80,  82,  84,  85,  87,  89,  91,
    94,  96,  98,  100, 102, 104, 106, 108, 110, 112, 115, 117, 119, 121, 123, 125,
    128, 130, 132, 134, 136, 138, 141, 143, 145, 147, 149, 151, 153, 155, 157, 160,
    162, 164, 166, 168, 170, 172, 173, 175, 177, 179, 181, 183, 185, 186, 188, 190,
    192, 193, 195, 196, 198, 199, 201, 202, 204, 205, 207, 208, 209, 211, 212, 213,
    214, 215, 217, 218, 219, 220, 221, 222, 223, 224, 225, 226, 227, 228, 229, 230,
    230, 231, 232, 233, 233, 234, 235, 236, 236, 237, 238, 238, 239, 239, 240, 241,
    241, 242, 242, 243, 243, 244, 244, 244, 245, 245, 246, 246, 246, 247, 247, 247,
    248, 248, 248, 249, 249, 249, 250, 250, 250, 250, 251, 251, 251, 251, 251, 252,
    252, 252, 252, 252, 253, 253, 253, 253, 253, 254, 254, 254, 254, 254, 254, 255,
};

// Passes file name and line ahead of the caller's arguments, to match the [%s:%d] put before the
// format; ## drops the comma when a call has no arguments.
#define GRAYDOC_LOG(format, ...) MDBG(kLogPlain, "GrayDocument", "", " : [%s:%d] " format, \
                                      VeltroSourceName(__FILE__), __LINE__, ##__VA_ARGS__)

// Filter 0 mixes the three bytes 3:6:1. The weights add up to 10, so the result stays within 255:
// 200, 100, 50 gives 1250 / 10 = 125.
uint8_t ReduceToGray(const uint8_t* px, uint8_t filter)
{
    switch (filter) {
    case 0: return uint8_t((3 * px[0] + 6 * px[1] + px[2]) / 10);
    case 1: return px[0];
    case 2: return px[1];
    default: return px[2];
    }
}

// Gray copy of a colour page, Pixel bytes a row.
void ReduceColourPage(const uint8_t* src, uint8_t* gray, const NIDATA& ni)
{
    const NIInImage& in = ni.InImage;
    const uint64_t step = ColorModeOf(in.ScanMode) == kModeRGB ? 3 : 4;
    // In four-byte pixels with this flag set the three colour bytes start at the second byte, so
    // every row start moves on by one.
    const uint64_t lead = (step == 4 && (in.ScanMode & 0x10)) ? 1 : 0;
    const uint64_t stride = std::max<uint64_t>(in.BytesPerLine, step * in.Pixel);
    for (uint64_t y = 0; y < in.Line; ++y) {
        const uint8_t* row = src + y * stride + lead;
        uint8_t* out = gray + y * in.Pixel;
        for (uint64_t x = 0; x < in.Pixel; ++x) out[x] = ReduceToGray(row + x * step, ni.OutImage.Gray.ColorFilter);
    }
}

struct TonePoints {
    uint8_t highlight;
    uint8_t shadow;
    bool blackPage;
};

TonePoints FindTonePoints(const uint32_t (&hist)[256], uint64_t weighted, uint8_t backgroundLevel)
{
    // weighted is pixels times percent. For 1,000,000 pixels at percent 100 the limits are p1 =
    // 10000, p05 = 5000 and q = 1000 pixels.
    const uint64_t p1 = weighted / 10000, p05 = weighted / 20000, q = weighted / 100000;
    uint64_t sum = 0, total = 0, count = 0;
    for (int l = 0; l < 256; ++l) {
        total += uint64_t(hist[l]) * uint64_t(l);
        count += hist[l];
    }
    const int mean = count ? int(float(total) / float(count)) : 0;
    // Level 255 is left out of this count from the top, though it does enter the mean. On tiny
    // pages p1 is 0 and the search stops at 254 at once.
    int high = 254;
    for (;; --high) {
        sum += hist[high];
        if (sum >= p1 || high == 0) break;
    }
    // A black page needs all of this: a dark highlight, a mean less than 15 levels from it, and no
    // structure in the histogram.
    if (high < 64 && mean - 15 < high && high < mean + 15 && !DarkPageHasStructure(hist, q)) return {0, 0, true};
    int shadow = 0;
    if (high > 0) {
        int s1 = 0, s05 = 0;
        sum = 0;
        for (int l = 0;; ++l) {
            sum += hist[l];
            if (s05 == 0 && sum > p05) s05 = l;
            if (sum >= p1) {
                s1 = l;
                break;
            }
            if (l + 1 >= high) {
                s1 = high;
                break;
            }
        }
        // The lower point wins when it lies more than 5 levels below the other: 20 and 30 give 20,
        // but 27 and 30 give 30. A shadow point of 165 or more is dropped to 0.
        shadow = s1 >= 165 ? 0 : (s05 + 5 < s1 ? s05 : s1);
    }
    int highlight = std::min<int>(high, backgroundLevel ? backgroundLevel : 230);
    // Keeps a bright shadow from squeezing the range: highlight 200 with shadow 140 leaves 60, so
    // shadow becomes 96.
    if ((highlight < shadow || highlight - shadow < 72) && shadow > 96) shadow = 96;
    return {uint8_t(highlight), uint8_t(shadow), false};
}

}  // namespace

int64_t GrayDocument(const uint8_t* src, uint8_t* dst, NIDATA* pNi, uint16_t percent, int32_t brightness,
                     int32_t contrast, uint16_t gamma)
{
    GRAYDOC_LOG("GrayDocument in\n");
    const NIInImage& in = pNi->InImage;
    const uint64_t width = in.Pixel, lines = in.Line;
    const uint64_t pixels = width * lines;
    if (percent == 0 || percent > 9999) percent = 100;
    GRAYDOC_LOG("Brightness=%d, Contrast=%d, gamma=%d, percent=%d\n", brightness, contrast, gamma, percent);

    uint8_t* work = nullptr;
    const uint8_t* gray = src;
    uint64_t stride = std::max<uint64_t>(in.BytesPerLine, width);
    if (in.BitsPerPixel >= 24) {
        work = static_cast<uint8_t*>(AllocateMemory(nullptr, std::max<uint64_t>(pixels, 1), kAllocZeroFill));
        if (!work) return -4001;
        ReduceColourPage(src, work, *pNi);
        gray = work;
        stride = width;
    }

    uint32_t hist[256] = {};
    for (uint64_t y = 0; y < lines; ++y) {
        const uint8_t* row = gray + y * stride;
        for (uint64_t x = 0; x < width; ++x) ++hist[row[x]];
    }
    const TonePoints points = FindTonePoints(hist, pixels * percent, pNi->OutImage.Gray.BackgroundLevel);
    pNi->OutImage.ImageWidth = in.Pixel;
    pNi->OutImage.ImageHeight = in.Line;
    if (points.blackPage) {
        std::memset(dst, 0, pixels);
    } else {
        GRAYDOC_LOG("Brightness=%d, Contrast=%d, Highlight=%d, Shadow=%d, gamma=%d\n", brightness, contrast,
                    points.highlight, points.shadow, gamma);
        uint8_t table[256];
        BuildToneTable(table, brightness, contrast, points.highlight, points.shadow, gamma, 0);
        // Folding the curve into the table here keeps the pixel loop at one lookup. The curve is
        // indexed by the tone table's output, not by the page's level.
        for (uint8_t& t : table) t = kContrastCurve[t];
        // Row by row in ascending order: a packed destination never overtakes the source.
        for (uint64_t y = 0; y < lines; ++y) {
            const uint8_t* row = gray + y * stride;
            uint8_t* out = dst + y * width;
            for (uint64_t x = 0; x < width; ++x) out[x] = table[row[x]];
        }
    }
    FreeMemory(work);
    GRAYDOC_LOG("GrayDocument out\n");
    return 0;
}
