// What counts as a mark for blank_page2, the same for both methods, at every depth, turn
// and resolution: a mark counts when its part at least kBlankMarginMm inside every edge
// of the image is at least kSmallestMarkMm across and is not a punched hole. Lengths are
// taken from the page's resolution, never as fixed pixel counts.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

constexpr double kMmPerInch = 25.4;
constexpr double kBlankMarginMm = 4.0;
constexpr double kSmallestMarkMm = 1.5;

// How much darker than the paper around it a mark is at the least, in levels of
// luminance, for the sensitivity `threshold` (OutImage.BlankThreshold, 0 to 100): 65 less
// half the threshold (60 at 10); a sensor streak or show-through stays lighter.
int32_t MarkContrast(double threshold);

// Pixels in `mm` at `resolution` dots per inch, rounded, at least 1.
int32_t MmToPixels(double mm, int32_t resolution);

// The page's pixels as luminance 0..255 whatever their depth: 1 bit (a set bit 255, a clear
// one 0), 8-bit gray, 24-bit R, G, B, 32-bit with R, G, B from byte `first` (1 for the
// pad-first layout); (19595 R + 38470 G + 7471 B) >> 16, as the thumbnail takes it.
struct PageLuma {
    const uint8_t* pixels = nullptr;
    uint32_t stride = 0;  // bytes from one row to the next
    int32_t width = 0, height = 0;
    uint8_t mode = 8;     // bits per pixel
    uint8_t first = 0;

    int32_t operator()(int32_t x, int32_t y) const;
    // The luminance of row y, width bytes.
    void Row(int32_t y, uint8_t* out) const;
};

// The page blank_page2 is given: 1-bit rows bytesPerLine apart (0: tight; the pixels they
// hold), the others tight; `layout` (InImage.ScanMode) places R, G, B in a 32-bit pixel.
// False for a 32-bit layout that is neither of the two.
bool PageLumaOf(const uint8_t* pixels, int32_t bytesPerLine, int32_t width, int32_t height, uint8_t mode,
                uint8_t layout, PageLuma* page);

// The box and ink of a dark blob on the page, in pixels.
struct Blob {
    int32_t x0, y0, x1, y1;  // inclusive
    int64_t ink;             // its dark pixels
};

// Marks less than a millimetre apart are one mark (a halftone's dots, the dots of a dotted
// rule, a clump of dust): `a` and `b` are, when fewer than JoinGap(resolution) pixels lie
// between their boxes across or along. Taken on the marks' own pixels, never on a grid laid
// over the page, so that the same marks join in every turn and mirror.
int32_t JoinGap(int32_t resolution);
bool JoinedMarks(const Blob& a, const Blob& b, int32_t gap);

// Which blobs belong to marks (blobs joined, directly or in turn) less than
// kSmallestMarkMm across.
std::vector<uint8_t> InSmallMarks(const std::vector<Blob>& blobs, int32_t resolution);

// A round blob 3.5 to 9 mm across whose centre lies within 40 mm of an edge, filled: its
// middle and the points a quarter of its size around the middle are all darker than the
// paper around it by more than `contrast` (a ring or a letter leaves paper there). With
// `inkBox` (`b` is the box of its own dark pixels, not of the thumbnail's samples) the
// corners of that box are also no darker than half that: letters run together fill one.
// A punched hole showing a dark backing, no mark of the page's own.
bool IsPunchedHole(const Blob& b, const PageLuma& page, int32_t resolution, int32_t contrast, bool inkBox);

// Whether the page holds a mark that counts: pixels darker than the paper around them by
// more than `contrast` levels. `backing(x, y)` names the pixels the caller has found to be
// the scanner's backing beside the sheet; they hold no mark.
bool HasMarkBeyondMargin(const PageLuma& page, int32_t resolution, int32_t contrast,
                         const std::function<bool(int32_t, int32_t)>& backing);
