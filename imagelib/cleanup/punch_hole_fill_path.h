// The second, self-contained punch-hole path: dark holes (a page scanned against a dark
// backing) are found on a 100-dpi dark map near the page edges, sorted into rectangular,
// small round and large round holes, and painted over with the commonest colour of
// their surroundings plus a little noise.
#pragma once

#include <cstdint>

// Scan mode 1: 1 bit a pixel, 2: 8-bit gray, others 24-bit R, G, B; rows packed. *out
// NULL receives a zero-filled copy of the page from AllocateMemory (the caller releases
// it), otherwise *out is written. 1-bit pages are copied unchanged. backgroundColor is
// only logged. 0 done, -1 out of memory, -2 for a missing image or output, a size or a
// resolution of 0 or less.
int FPHRMain(const uint8_t* image, int width, int height, int xRes, int yRes, int scanMode, int backgroundColor,
             uint8_t** out);

struct FPHRHole {
    int32_t left, top, right, bottom, width, height;  // map pixels, bounding light pixels included
    double fillRatio, edgeRatio;
};

constexpr int kFphrListCapacity = 100;

struct FPHRHoleLists {
    FPHRHole rectangles[kFphrListCapacity];
    int rectangleCount = 0;
    FPHRHole smallRound[kFphrListCapacity];
    int smallCount = 0;
    FPHRHole largeRound[kFphrListCapacity];
    int largeCount = 0;
};

// Disc offsets of a map of width mapW: [0] mapW - r - 1, [1] mapH - r - 1, then the
// offsets inside the circle of radius r, then the other offsets of its square.
struct FPHRDiscTable {
    int radius;
    int discCount;
    int cornerCount;
    int32_t* offsets;
};

// Tests the dark map pixel (x, y) and appends at most one record to each list; a full
// list takes no more.
void fphrCheckHole(int x, int y, const uint8_t* darkMap, int mapW, int mapH, const FPHRDiscTable& large,
                   const FPHRDiscTable& small, FPHRHoleLists* lists);
// Fills a disc table of radius r (12 large, 8 small); offsets must hold (2r + 1)^2 + 2.
void fphrFillDiscTable(int radius, int mapW, int mapH, FPHRDiscTable* table);

// Paints the box (source pixels, inclusive) with the commonest colour of the 5-pixel
// frame around it plus noise of -5..5 from a private generator initialised from the
// time. 0, or -1 for a depth other than 8 and 24 or no sample.
int FPHRHoleRepair(int left, int top, int right, int bottom, uint8_t* image, int width, int height, int bits);

// One-pixel outline of width x height from (left, top) in a 24-bit image of imageWidth
// pixels a row; the image must hold the rows.
void fphrDrawRect(int left, int top, int right, int bottom, int width, int height, uint8_t r, uint8_t g,
                  uint8_t b, uint8_t* image, int imageWidth);
