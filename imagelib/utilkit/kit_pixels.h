// The image utility kit: stateless helpers on raw, gap-free pixel buffers.
// Colour modes: 2 gray, 4 RGB, 8 RGBX (pad last), 16 XRGB (pad first).
// Results: 0 done, -4001 out of memory, -4003 unsupported mode or missing output.
// Output rule: out is the address of a buffer pointer; an empty pointer receives a new
// buffer (AllocateMemory, released by the caller with FreeMemory), a filled one is
// written into as it is, and a null address selects the in-place form where one exists.
#pragma once

#include <cstdint>

constexpr int kKitLowMemory = -4001;
constexpr int kKitBadMode = -4003;

constexpr int kKitGray = 2;
constexpr int kKitRGB = 4;
constexpr int kKitRGBX = 8;
constexpr int kKitXRGB = 16;

inline uint8_t ikLuminance(unsigned r, unsigned g, unsigned b)
{
    return uint8_t((10 * r + 19 * g + 3 * b) >> 5);
}

// Bytes per pixel by the kit's mode checks: 2 -> 1, 4 -> 3, any mode with bit 8 or 16
// -> 4; 0 for anything else.
int ikBytesPerPixel(int mode);

// Where the colour bytes of a pixel sit: bytes per pixel, first colour byte, count.
struct ikChannelLayout {
    int bpp, first, channels;
};
// Layouts of the exact modes 2, 4, 8 and 16; false for any other code.
bool ikColourLayout(int mode, ikChannelLayout* layout);

// Converts one pixel between exact modes 2, 4, 8 and 16; a gray source converts only to
// gray. The pad byte is written only with writePad (0 from RGB, else the source's pad).
void ikConvertPixel(const uint8_t* s, int srcMode, uint8_t* d, int dstMode, bool writePad);

// Nine conversions; all return 0 or -4001.
int ikRGBToGray(uint8_t* src, int width, int height, uint8_t** out);
int ikRGBToXRGB(uint8_t* src, int width, int height, uint8_t** out);
int ikRGBToRGBX(uint8_t* src, int width, int height, uint8_t** out);
int ikXRGBToGray(uint8_t* src, int width, int height, uint8_t** out);
int ikXRGBToRGB(uint8_t* src, int width, int height, uint8_t** out);
int ikXRGBToRGBX(uint8_t* src, int width, int height, uint8_t** out);
int ikRGBXToGray(uint8_t* src, int width, int height, uint8_t** out);
int ikRGBXToRGB(uint8_t* src, int width, int height, uint8_t** out);
int ikRGBXToXRGB(uint8_t* src, int width, int height, uint8_t** out);

// 1-bit rows, most significant bit leftmost. Polarity non-zero: set bit = 255.
int ikUnpackBits(uint8_t* packed, int width, int height, int stride, int polarity,
                 uint8_t** out);
int ikPackBits(uint8_t* pixels, int width, int height, int polarity, uint8_t** out);

// OR flag into the mask byte of every pixel inside the inclusive ranges.
int ikRGBRangeMask(uint8_t* rgb, int width, int height, uint8_t low0, uint8_t high0,
                   uint8_t low1, uint8_t high1, uint8_t low2, uint8_t high2, uint8_t flag,
                   uint8_t** mask);
int ikRGBGrayRangeMask(uint8_t* rgb, int width, int height, uint8_t low, uint8_t high,
                       uint8_t flag, uint8_t** mask);
int ikGrayRangeMask(uint8_t* gray, int width, int height, uint8_t low, uint8_t high,
                    uint8_t flag, uint8_t** mask);
