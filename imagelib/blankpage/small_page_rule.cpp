/*
 * Counts the light pixels, takes the remainder as dark, and compares the rarer kind with a limit
 * drawn from user, so a nearly black page can be blank just as a nearly white one can.
 */
#include "imagelib/blankpage/small_page_rule.h"

#include "imagelib/blankpage/blank_page.h"
#include "imagelib/services/logger.h"

namespace {

constexpr const char* kIndent = "   ";

bool Light(const uint8_t* pixel, uint8_t mode)
{
    if (mode == 8) return pixel[0] > 128;
    // The division truncates: a sum of 386 gives 128 and is dark, 387 gives 129 and is light.
    return (uint32_t(pixel[0]) + pixel[1] + pixel[2]) / 3 > 128;
}

}  // namespace

int32_t SmallPageRule(const uint8_t* pSrc, int32_t bytesPerLine, uint32_t width, uint32_t height, uint8_t mode,
                      double user, const char* caller)
{
    const uint64_t pixels = uint64_t(width) * height;
    // A user of 10 on 10000 pixels allows 2000, so 1500 dark pixels still pass as blank; exactly
    // 1.0 lifts the limit to the whole page.
    const uint64_t threshold = user == 1.0 ? pixels : uint64_t(2.0 * user * double(pixels)) / 100;
    MDBG(8, "", kIndent, "[%s:%d] SmallSize: rthreshold=%d\n", VeltroSourceName(__FILE__), __LINE__, int(threshold));
    uint64_t light = 0;
    if (mode == 1) {
        const uint32_t stride = OneBitStride(uint32_t(bytesPerLine), width);
        const uint32_t held = OneBitWidth(stride, width);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < held; ++x) light += (pSrc[size_t(y) * stride + x / 8] >> (7 - x % 8)) & 1;
    } else if (mode == 8 || mode == 24) {
        const uint32_t step = mode / 8;
        // Rows are read as tight here; bytesPerLine matters for 1-bit pages alone.
        for (uint64_t i = 0; i < pixels; ++i) light += Light(pSrc + i * step, mode);
    } else {
        MDBG(2, "", kIndent, "<=[%s:%d] %s out(Mode Err)\n", VeltroSourceName(__FILE__), __LINE__, caller);
        return kBlankModeError;
    }
    MDBG(8, "", kIndent, "[%s:%d] count=%d\n", VeltroSourceName(__FILE__), __LINE__, int(light));
    const uint64_t dark = pixels - light;
    const bool blank = dark < light ? dark <= threshold : light <= threshold;
    MDBG(2, "", kIndent, blank ? "<=[%s:%d] %s out(Blank Page)\n" : "<=[%s:%d] %s out(Not blank Page)\n",
         VeltroSourceName(__FILE__), __LINE__, caller);
    return blank ? kBlankBlank : kBlankNotBlank;
}
