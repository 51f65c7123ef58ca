// Line kernels of the codec's colour stages (up-sampling, YCbCr to RGB, interleaving
// and its reverse, and the encoder's RGB to one component),
// each in a plain version and in explicit SIMD for x86-64 (SSE2, and the same code
// built for AVX2), picked per call by the level in force (jpg_kernel_level.h).
#pragma once

#include "imagelib/jpeg/jpg_kernel_level.h"

#include <cstdint>

// Fixed-point YCbCr to RGB factors, 12 fraction bits.
constexpr int32_t kJpgCrToR = int32_t(1.402 * 4096 + 0.5);
constexpr int32_t kJpgCrToG = int32_t(-0.71414 * 4096 + 0.5);
constexpr int32_t kJpgCbToG = int32_t(-0.34414 * 4096 + 0.5);
constexpr int32_t kJpgCbToB = int32_t(1.772 * 4096 + 0.5);


// out[2x] = out[2x + 1] = in[x] for the `count` output samples (count even).
void jpgUpsampleLine2(const uint8_t* in, uint8_t* out, int32_t count);

// Y, Cb, Cr lines to R, G, B lines; each output line is its input line (in place) or
// apart from all of them.
void jpgYccLinesToRgb(const uint8_t* const ycc[3], uint8_t* const rgb[3], int32_t count);

// The three bytes of `count` 3-byte pixels to three lines.
void jpgSplitPixels(const uint8_t* in, uint8_t* first, uint8_t* second, uint8_t* third, int32_t count);

// `count` pixels of bpp bytes (3 or 4): byte i of pixel x from byteLines[i][x]; a byte
// whose line is null keeps its value.
void jpgPlacePixels(const uint8_t* const byteLines[4], int bpp, uint8_t* out, int32_t count);

// One component of `count` pixels taken `every` pixels (1 or 2) from pixels of `bpp`
// bytes (3 or 4): (sum of weight[i] * byte i of the pixel + offset) >> 12, low 8 bits.
struct JpgComponentWeights {
    int32_t byte[4];  // the unused byte of a 3-byte pixel weighs 0
    int32_t offset;
};
void jpgComponentLine(const uint8_t* in, int bpp, int every, const JpgComponentWeights& k, uint8_t* out,
                      int32_t count);
// The 8 x 8 block of that component whose line y is taken from the eight pixels at
// in + y * lineStep, `every` pixels apart, into out[8y..8y+7]. The SIMD paths read up to
// two more pixels (`every` apart) behind each line's eighth, which must be there.
void jpgComponentBlock(const uint8_t* in, int64_t lineStep, int bpp, int every, const JpgComponentWeights& k,
                       uint8_t* out);
