// AutoColor: pixel tests against the dominant colour, run weights of connected coloured
// pixels, and the decision against the colour limit.
#include "imagelib/colour/auto_colour.h"

#include <algorithm>

#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/product_settings.h"

namespace {

// Decides whether a 24-bit page is colour and passes the others on for conversion. AutoColor reads
// the page twice: AutoColorStats finds the dominant colour, from which BuildPixelTest derives
// thresholds, and PageIsColour then applies them row by row, adding up weights until the limit is
// reached. The weights and a ring of five HSV rows are working memory for one call, released
// before the result is reported.
#define AUTOCOLOR_LOG(format, ...) \
    MDBG(kLogPlain, "AutoColor", "", "%d:[%s:%d] " format, 0, VeltroSourceName(__FILE__), __LINE__, ##__VA_ARGS__)

constexpr uint32_t kProductColourThreshold = 8;

struct PixelTest {
    int hue;
    int t, a0, a1, a2, a3, a4;

    bool Passes(const PixelHsv& p, bool wrap) const
    {
        // Hue is a circle, so with wrap a difference beyond the window is tried the other way
        // round: hue 5 against 355 gives -350, which becomes 10 and is inside when t is 10 or
        // more.
        const int d = hue - p.h;
        bool in = d >= -t && d <= t;
        if (!in && wrap) in = d < -t ? (d + 360 >= -t && d + 360 <= t) : (360 - d >= -t && 360 - d <= t);
        const int s = p.s, v = p.v;
        // Inside the hue window a pixel may qualify by strong value or by strong saturation, each
        // with a lower bound on the other. Outside it, the second way is replaced by one common
        // bound a0 for both.
        if (in) return (v > a1 && s > a2) || (s > a3 && v > a4);
        return (v > a0 && s > a0) || (v > a1 && s > a2);
    }
};

int Limited(int value, int lo, int hi) { return std::min(std::max(value, lo), hi); }

PixelTest BuildPixelTest(const DominantColour& d, int T, uint16_t outMode)
{
    PixelTest k{d.hue, 0, 0, 0, 0, 0, 0};
    // A bright, nearly unsaturated dominant colour has no useful hue, so it takes the fixed
    // thresholds even when bit 0x4000 is set. There t stays 0 and only the exact hue counts as
    // inside.
    const bool pale = d.value >= 70 && (d.saturation < 7 || (d.value >= 80 && d.saturation <= 9));
    if (!(outMode & 0x4000) || pale) {
        k.a0 = T <= 21 ? 10 : T - 12;
        k.a1 = k.a3 = T < 88 ? T + 13 : 100;
        k.a2 = k.a4 = d.value <= 60 ? (T >= 27 ? T - 17 : 10) : (T >= 32 ? T - 22 : 10);
        return k;
    }
    // With T 40, saturation 30 and value 60, h is 20: t becomes 23, a0 28, a3 50, a1 80, a2 15
    // (raised from 10) and a4 40.
    const int s = std::max(d.saturation, 15), v = std::max(d.value, 20), h = T / 2;
    k.t = T <= 21 ? 5 : T - 17;
    k.a0 = T <= 21 ? 10 : T - 12;
    k.a3 = Limited(s + h, 16, 100);
    k.a1 = Limited(v + h, 16, 100);
    k.a2 = Limited(s - h, 15, 100);
    k.a4 = Limited(v - h, 15, 100);
    return k;
}

// Marks coloured pixels green in the debug copy.
void Mark(uint8_t* copy, uint64_t index)
{
    if (!copy) return;
    copy[index * 3] = 0, copy[index * 3 + 1] = 255, copy[index * 3 + 2] = 0;
}

constexpr int kRingRows = 5;

// True once the weighted count of coloured pixels reaches the limit. The values of the
// five rows around the tested one live in `ring` (5 x Pixel entries).
bool PageIsColour(const uint8_t* src, PixelHsv* ring, uint32_t* weight, const NIDATA& ni, const PixelTest& test,
                  uint64_t limit, uint8_t* marked)
{
    const int64_t width = ni.InImage.Pixel, lines = ni.InImage.Line;
    const uint64_t stride = AutoColorStride(ni);
    HsvReader read;
    // Row y goes to slot y % 5, so each new row overwrites the one that has just left the window.
    // At y = 7, row 9 replaces row 4 and the ring holds rows 5 to 9.
    const auto fill = [&](int64_t y) {
        PixelHsv* out = ring + (y % kRingRows) * width;
        const uint8_t* row = src + uint64_t(y) * stride;
        for (int64_t x = 0; x < width; ++x) out[x] = read(row + 3 * x);
    };
    uint64_t total = 0;
    for (int64_t y = 2; y <= lines - 3; ++y) {
        if (y == 2)
            for (int64_t r = 0; r < kRingRows; ++r) fill(r);
        else
            fill(y + 2);
        const PixelHsv* rows[kRingRows];
        for (int k = 0; k < kRingRows; ++k) rows[k] = ring + ((y - 2 + k) % kRingRows) * width;
        const PixelHsv* row = rows[2];
        for (int64_t x = 1; x <= width - 2; ++x) {
            // A dark neighbour that fails the test itself disqualifies the pixel, so coloured
            // fringes right beside black strokes are not counted. Neighbours are tested without
            // the hue wrap.
            const auto neighbour = [&](const PixelHsv& p) { return p.v > 70 || test.Passes(p, false); };
            const bool coloured = test.Passes(row[x], true) && neighbour(rows[3][x]) && neighbour(rows[4][x]) &&
                                  neighbour(rows[1][x]) && neighbour(rows[0][x]) && neighbour(row[x + 1]) &&
                                  neighbour(row[x - 1]);
            if (!coloured) {
                weight[x] = 0;
                continue;
            }
            // weight[x - 1] is already this row's value, while weight[x] still holds the row
            // above. A first row of three coloured pixels gets 1, 2, 3; the same three below it
            // get 1, 3, 5. weight[0] is never written and must start at zero.
            weight[x] = weight[x - 1] + 1 + weight[x] / 2;
            if (weight[x] > 1) {
                total += weight[x];
                Mark(marked, uint64_t(y * width + x));
            }
        }
        // Checked once a row, so a limit of 0 makes any page with at least five lines colour. A
        // shorter page never enters the loop and is not colour.
        if (total >= limit) return true;
    }
    return false;
}

}  // namespace

ColourLimit AutoColorLimit(int64_t requested, int64_t productValue, uint64_t pixels)
{
    // A request outside 1..99 falls back to the product value. Two million pixels with threshold
    // 20 give min(500000, 1280) = 1280.
    int64_t t = (requested >= 1 && requested <= 99) ? requested : productValue;
    t = std::min<int64_t>(std::max<int64_t>(t, 0), 117);
    return {int(t), std::min<uint64_t>(pixels / 4, uint64_t(64 * t))};
}

int64_t AutoColor(const uint8_t* src, void** ppDes, NIDATA* pNi, int64_t colorThreshold, int64_t* pStatus)
{
    AUTOCOLOR_LOG("AutoColor In - colorthreshold=%d, pNi->OutImage.OutMode=%X\n", int(colorThreshold),
                  unsigned(pNi->OutImage.OutMode));
    const NIInImage& in = pNi->InImage;
    const uint64_t pixels = uint64_t(in.Pixel) * in.Line;
    MDBG_IMG(kLogPlain, src, int32_t(in.Pixel), int32_t(in.Line), int32_t(in.BytesPerLine), 4, in.XRes, in.YRes,
             "autocolor_in.tif");
    int64_t product = 0;  // a 64-bit setting
    GetProductSetting(nullptr, nullptr, kProductColourThreshold, &product);
    const ColourLimit limit = AutoColorLimit(colorThreshold, product, pixels);

    auto* weight = static_cast<uint32_t*>(AllocateMemory(nullptr, (uint64_t(in.Pixel) + 1) * 4, kAllocZeroFill));
    auto* stats = static_cast<PixelHsv*>(
        AllocateMemory(nullptr, std::max<uint64_t>(uint64_t(kRingRows) * in.Pixel, 1) * sizeof(PixelHsv), 0));
    uint8_t* marked = nullptr;
    // The debug copy is optional: if its allocation fails, marked stays null and Mark does
    // nothing. Rows are copied without padding because Mark indexes them as packed.
    if (GetDebugLevel() != 0 && weight && stats) {
        marked = static_cast<uint8_t*>(AllocateMemory(nullptr, std::max<uint64_t>(pixels * 3, 1), 0));
        for (uint64_t y = 0; marked && y < in.Line; ++y)
            std::copy_n(src + y * AutoColorStride(*pNi), 3ull * in.Pixel,
                        marked + y * 3ull * in.Pixel);
    }
    if (!weight || !stats) {
        FreeMemory(weight);
        FreeMemory(stats);
        *pStatus = -1012;
        return -4001;
    }
    const DominantColour dominant = AutoColorStats(src, *pNi);
    const PixelTest test = BuildPixelTest(dominant, limit.threshold, pNi->OutImage.OutMode);
    const bool colour = PageIsColour(src, stats, weight, *pNi, test, limit.limit, marked);
    MDBG_IMG(kLogPlain, marked, int32_t(in.Pixel), int32_t(in.Line), int32_t(3 * in.Pixel), 4, in.XRes, in.YRes,
             "autocolor_out.tif");
    FreeMemory(marked);
    FreeMemory(stats);
    FreeMemory(weight);
    if (colour) {
        pNi->OutImage.ImageWidth = in.Pixel;
        pNi->OutImage.ImageHeight = in.Line;
        *pStatus = -1002;
        AUTOCOLOR_LOG("AutoColor out - Color\n");
        return 0;
    }
    *pStatus = -1001;
    // The status is set beforehand so that a failing conversion can replace it with its own code.
    const int64_t rc = ConvertNotColourPage(src, ppDes, pNi, pStatus);
    AUTOCOLOR_LOG("AutoColor out - BW\n");
    return rc;
}
