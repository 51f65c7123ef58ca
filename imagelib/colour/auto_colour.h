// Automatic colour detection: tells a colour page from a black-and-white or gray one and
// converts the others into the output the record asks for.
#pragma once

#include <cstdint>
#include <vector>

#include "imagelib/colour/colour_hsv.h"
#include "imagelib/interface/services/nidata.h"

struct PixelHsv {
    uint16_t h, s, v;
};

struct DominantColour {
    int hue, saturation, value;
};

// Hue, saturation and value of every pixel of a 3-byte page (rows InImage.BytesPerLine
// apart, or packed when that is smaller) into stats (Pixel x Line entries, row after
// row) and the page's dominant colour.
DominantColour AutoColorStats(const uint8_t* src, PixelHsv* stats, const NIDATA& ni);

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
