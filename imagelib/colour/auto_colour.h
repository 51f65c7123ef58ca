// Automatic colour detection: tells a colour page from a black-and-white or gray one and
// converts the others into the output the record asks for.
#pragma once

#include <cstdint>
#include <vector>

#include "imagelib/colour/colour_hsv.h"
#include "veltro/nidata.h"

struct PixelHsv {
    uint16_t h, s, v;
};

// Hue, saturation and value of 3-byte pixels, remembering the last colour: pages repeat
// their colours along a row.
class HsvReader {
public:
    PixelHsv operator()(const uint8_t* px)
    {
        const uint32_t rgb = uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2];
        if (rgb != lastRgb_) {
            const Hsv p = RgbToHsv(px[0], px[1], px[2]);
            last_ = {uint16_t(p.h), uint16_t(p.s), uint16_t(p.v)};
            lastRgb_ = rgb;
        }
        return last_;
    }

private:
    uint32_t lastRgb_ = 0xFFFFFFFF;
    PixelHsv last_{};
};

struct DominantColour {
    int hue, saturation, value;
};

// One pixel's hue (0..360), saturation and value (0..100) by the statistics' rule.
void AutoColorRGBToHSV(uint8_t r, uint8_t g, uint8_t b, uint16_t* hue, uint16_t* saturation, uint16_t* value);

// Row stride of a 3-byte page: InImage.BytesPerLine, or packed rows when that is smaller.
uint64_t AutoColorStride(const NIDATA& ni);

// The dominant colour of a 3-byte page from the histograms of its hue, saturation and
// value. The values are formed again where they are needed instead of being kept for
// the whole page.
DominantColour AutoColorStats(const uint8_t* src, const NIDATA& ni);

// Colour threshold: the caller's 1..99, else the product value, at most 117; the limit
// is min(pixels / 4, 64 x threshold).
struct ColourLimit {
    int threshold;
    uint64_t limit;
};
ColourLimit AutoColorLimit(int64_t requested, int64_t productValue, uint64_t pixels);

// Decides a 24-bit page. Colour: *pStatus -1002, result 0. Otherwise *pStatus -1001 and,
// when ppDes and *ppDes are given and OutMode bit 0 or 1 is set, the page is converted
// into *ppDes (1-bit by Color2BW or the dynamic threshold, Group 4 replacing *ppDes
// for BW.Compression 1 or 2; gray by the gray-document or photo enhancement); a failed
// 1-bit conversion returns its result with *pStatus -1011. -4001 / -1012 without memory.
int64_t AutoColor(const uint8_t* src, void** ppDes, NIDATA* pNi, int64_t colorThreshold, int64_t* pStatus);

// The conversion of a page that is not colour; returns its result and sets *pStatus.
int64_t ConvertNotColourPage(const uint8_t* src, void** ppDes, NIDATA* pNi, int64_t* pStatus);
