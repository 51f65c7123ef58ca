// The histogram samples the head of the page: ceil(h2 / ystep) consecutive rows from the top,
// every xstep-th pixel of each.
#include "imagelib/blankpage/ground_detection.h"

#include "imagelib/services/logger.h"

namespace {

constexpr const char* kIndent = "        ";
constexpr uint32_t kLightCorner = 129;
constexpr uint64_t kMinPeak = 10;
constexpr int32_t kWideSpread = 58;
constexpr int32_t kSpreadSteps = 20;

struct PageView {
    const uint8_t* page;
    uint64_t width, high;
    uint32_t bytes;  // a pixel: 1 or 3
    // Rows follow one another without padding, so the stride is width * bytes and the caller must
    // pass a packed page.
    const uint8_t* Pixel(uint64_t row, uint64_t x) const { return page + (row * width + x) * bytes; }
    uint32_t Value(uint64_t row, uint64_t x) const
    {
        const uint8_t* p = Pixel(row, x);
        return bytes == 1 ? p[0] : (uint32_t(p[0]) + p[1] + p[2]) / 3;
    }
};

// A pixel matches the dark corner when it is within 1 of it in gray and equal in colour.
bool MatchesCorner(const PageView& v, uint64_t row, uint64_t x, uint32_t last)
{
    const uint8_t* p = v.Pixel(row, x);
    // Adding 1 on both sides, instead of subtracting, keeps the unsigned comparison from wrapping
    // when the corner is 0.
    if (v.bytes == 1) return uint32_t(p[0]) + 1 >= last && p[0] <= last + 1;
    return p[0] == last && p[1] == last && p[2] == last;
}

// Rows of the page above the trailing rows whose sampled pixels all match the corner.
uint64_t HeightAboveGround(const PageView& v, uint64_t xstep, uint32_t last)
{
    uint64_t h = v.high;
    for (; h > 0; --h) {
        bool ground = true;
        for (uint64_t x = 0; x < v.width && ground; x += xstep) ground = MatchesCorner(v, h - 1, x, last);
        if (!ground) break;
    }
    // When every row matches, h reaches 0; the full height is returned so that the histogram still
    // has rows to sample.
    return h ? h : v.high;
}

}  // namespace

int32_t find_ground(const uint8_t* page, uint64_t width, uint64_t high, uint16_t mode, uint64_t* heightOut,
                    uint8_t* spreadOut)
{
    MDBG(4, "", kIndent, "-->[%s:%d] %s in\n", VELTRO_HERE);
    const PageView v{page, width, high, mode == 24 ? 3u : 1u};
    // This must come before the last byte is read: with a zero dimension its index would wrap.
    if (!page || width == 0 || high == 0) {
        if (heightOut) *heightOut = high;
        return -1;
    }
    const uint64_t xstep = width >= 102 ? width / 100 : 1;
    const uint64_t ystep = high >= 102 ? high / 100 : 1;
    // In 24-bit mode this is only the last channel of the last pixel, and it stands for all three
    // when rows are matched.
    const uint32_t last = page[high * width * v.bytes - 1];
    if (last >= kLightCorner) {
        if (heightOut) *heightOut = high;
        return int32_t(last);
    }
    const uint64_t h2 = HeightAboveGround(v, xstep, last);
    uint64_t bins[256] = {};
    // Rounded up, so at least one row is read: h2 = 250 with ystep = 3 gives 84 rows.
    const uint64_t rows = (h2 + ystep - 1) / ystep;
    for (uint64_t row = 0; row < rows; ++row)
        for (uint64_t x = 0; x < width; x += xstep) ++bins[v.Value(row, x)];
    uint32_t peak = 0;
    uint32_t total = 0;
    // Level 255 stays out of both peak and total; on a tie the lower level wins.
    for (uint32_t i = 0; i < 255; ++i) {
        total += uint32_t(bins[i]);
        if (bins[i] > bins[peak]) peak = i;
    }
    if (heightOut) *heightOut = h2;
    int32_t result = int32_t(peak);
    if (bins[peak] <= kMinPeak || bins[255] >= 2 * uint64_t(total)) {
        result = -1;
    } else if (spreadOut) {
        *spreadOut = kWideSpread;
        for (int32_t d = 1; d <= kSpreadSteps; ++d) {
            const uint8_t below = uint8_t(peak - d), above = uint8_t(peak + d);
            // The spread is three times the last distance with samples on both sides: a gap first
            // met at d = 5 gives 12. With no gap up to 20 it stays 58, one above the largest
            // computed value, 57.
            if (bins[below] == 0 || below == 0 || bins[above] == 0 || above == 255) {
                *spreadOut = uint8_t(3 * (d - 1));
                break;
            }
        }
    }
    MDBG(4, "", kIndent, "<--[%s:%d] %s out(max=%d)\n", VELTRO_HERE, result);
    return result;
}

int32_t round_half_up(double value)
{
    if (!(value > INT32_MIN)) return INT32_MIN;  // NaN too
    if (value >= INT32_MAX) return INT32_MAX;
    const int32_t whole = int32_t(value);
    // A negative value is only truncated, as its fraction is never positive: 2.5 gives 3, -2.7
    // gives -2.
    return value - whole >= 0.5 ? whole + 1 : whole;
}

int32_t byte_bit(int32_t value, int32_t n)
{
    // The range test comes first because shifting by a negative count is undefined.
    return n >= 0 && n < 8 ? ((value & 0xFF) >> n) & 1 : 0;
}
