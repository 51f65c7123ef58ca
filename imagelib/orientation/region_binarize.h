// A window's sampled gray histogram, the binarisation band derived from it, and the
// binarisation of the window into the 600 x 600 bitmap.
#pragma once
#include <cstdint>

#include "imagelib/orientation/region_windows.h"

constexpr int kAOBitmapSide = 600;

// The page a window is read from; pixel kinds 1, 2, 4, 8 (and 16: pad, R, G, B).
struct AOPage {
    const uint8_t* pixels;
    int32_t width, height;
    int32_t kind;
    int32_t bytesPerLine;  // used for 1-bit rows only; other rows are read packed
};

// Gray value of pixel (x, y) of the page.
int32_t AOGrayAt(const AOPage& page, int32_t x, int32_t y);

// Adds the window's samples to its histogram and writes its band; -1 for an unknown kind.
int AORegionHistogram(const AOPage& page, int32_t scale, AORegion& window);

// 0 after filling the bitmap; 3 (bitmap untouched) when one side of the band holds 9
// samples or fewer.
int AOBinarizeRegion(const AOPage& page, int32_t scale, const AORegion& window, uint8_t* bitmap,
                     int32_t bandLow, int32_t bandHigh, uint8_t polarity);

// The chunks of the band choice, exposed for their tests.
void AOSmoothHistogram(int32_t* h);
int32_t AOHistogramPeaks(const int32_t* h, int32_t* valleys, int32_t* valleyCount);
// The feet of the smoothed histogram's highest peak; a foot above zero moves halfway to
// the nearest valley on its side (0 or 255 when there is none).
void AOPeakBounds(const int32_t* h, int32_t peak, const int32_t* valleys, int32_t valleyCount, int32_t* left,
                  int32_t* right);
