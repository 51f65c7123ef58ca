// Default luminance difference and default backing colour.
#include "imagelib/cropdeskew/model_defaults.h"

#include <algorithm>

#include "imagelib/cropdeskew/cdc_log.h"

namespace {
// Keeps both defaults in file-local variables, which the two accessors limit on storing and return
// on every call. A value stored once therefore serves all later callers, such as the threshold
// adjustment for a series.
int32_t gDefaultLumDiff = 18;
int32_t gDefaultBgColor = 255;
int32_t gDefaultBgColorEnabled = 0;

// Largest value of the given width: 8 bits give 255. Widths from 31 up skip the shift, whose
// result would not fit; callers must pass a positive width.
int32_t BitLimit(int32_t bits) { return bits >= 31 ? INT32_MAX : int32_t((1u << bits) - 1); }
}  // namespace

int32_t cdcDefaultBackgroundLumDiff(int32_t set, int32_t bits, int32_t value)
{
    if (set == 1) {
        if (value <= 0)
            gDefaultLumDiff = 18;
        else if (value <= 8)
            gDefaultLumDiff = 8;
        else if (bits > 0)
            gDefaultLumDiff = std::min(value, BitLimit(bits));
    }
    CDC_LOG(kCdcLogFree, "[%s:%d] %s DefaultBackgroundLumDiff=%d\n", gDefaultLumDiff);
    return gDefaultLumDiff;
}

int32_t cdcDefaultBackgroundColor(int32_t set, int32_t depth, int32_t enable, int32_t colour,
                                  int32_t* enableOut)
{
    if (set == 1) {
        gDefaultBgColorEnabled = enable != 0;
        if (colour < 0)
            gDefaultBgColor = 0;
        else if (depth > 0)
            gDefaultBgColor = std::min(colour, BitLimit(depth));
    }
    if (enableOut) *enableOut = gDefaultBgColorEnabled;
    CDC_LOG(kCdcLogFree, "[%s:%d] %s DefaultBackgroundColor=%d\n", gDefaultBgColor);
    return gDefaultBgColor;
}
