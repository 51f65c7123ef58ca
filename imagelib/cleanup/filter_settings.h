// Kernels, one-channel convolution and the YCbCr round trip that the page filters use.
// Results: 1 done, -10 a pointer missing, -2 a parameter out of range, -9 out of memory.
#pragma once

#include <cstdint>

constexpr int kFilterBox = 1;       // every weight alike
constexpr int kFilterWeighted = 2;  // bell-shaped weights
constexpr int kFilterMaxRadius = 7;
constexpr int kFilterMaxTaps = (2 * kFilterMaxRadius + 1) * (2 * kFilterMaxRadius + 1);

// A square kernel of side 2 x radius + 1 whose weights add up to about 2^shift.
int fGetFixedFilter(int32_t* kernel, int32_t* width, int32_t* height, int32_t* count, int type,
                    int radius, int shift);

// Convolves one channel (source and destination point at that channel's first byte;
// pixelStep bytes from pixel to pixel) with edges replicated.
int fConvolveAtCenter_8u(const uint8_t* source, uint8_t* destination, const int32_t* kernel,
                         int kernelWidth, int kernelHeight, int kernelCount, int bits, int pixelStep,
                         int width, int height, int sourceStep, int destinationStep, int shift);

// Full-range YCbCr (bytes 0, 1, 2 = Y, Cb, Cr) from and to the colour positions of a
// channel sequence; one channel copies. Source and destination may be the same buffer.
int fConvertRGBToYCbCr_8u_C3(const uint8_t* source, uint8_t* destination, int sequence, int bits,
                             int channels, int width, int height, int sourceStep,
                             int destinationStep, int shift);
int fConvertYCbCrToRGB_8u_C3(const uint8_t* source, uint8_t* destination, int sequence, int bits,
                             int channels, int width, int height, int sourceStep,
                             int destinationStep, int shift);
