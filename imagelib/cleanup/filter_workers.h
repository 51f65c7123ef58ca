// Blur, sharpen, unsharp-mask and unblur-mask workers on 8-bit pages of one channel
// (_8u_C1) or three or four interleaved channels (_8u_C3). Sequence code 0 filters
// bytes 0..2 as separate planes; codes 1..5 filter the luminance only.
// Results: 1 done, -2 a parameter out of range, -9 out of memory, -10 a buffer missing.
// Source and destination may be the same buffer.
#pragma once

#include <cstdint>

#define KZF_WORKER_ARGS                                                                        \
    const uint8_t *source, uint8_t *destination, int sequence, int bits, int channels, int width, \
        int height, int sourceStep, int destinationStep, unsigned kernelType, int radius

int KZFBlur_8u_C1(KZF_WORKER_ARGS, unsigned amount);
int KZFBlur_8u_C3(KZF_WORKER_ARGS, unsigned amount);
int KZFSharpen_8u_C1(KZF_WORKER_ARGS, unsigned amount);
int KZFSharpen_8u_C3(KZF_WORKER_ARGS, unsigned amount);
int KZFUnsharpMask_8u_C1(KZF_WORKER_ARGS, int threshold, int amount);
int KZFUnsharpMask_8u_C3(KZF_WORKER_ARGS, int threshold, int amount);
int KZFUnblurMask_8u_C1(KZF_WORKER_ARGS, int threshold, int amount);
int KZFUnblurMask_8u_C3(KZF_WORKER_ARGS, int threshold, int amount);

// Dispatchers by channel count: -4 for bits other than 8, for 2 or more than 4
// channels, and when guard is non-zero while limit is not below the width.
#define KZF_DISPATCH_ARGS                                                                      \
    const uint8_t *source, uint8_t *destination, int sequence, int bits, int channels, int width, \
        int height, int sourceStep, int destinationStep, intptr_t guard, int unused, int limit,   \
        unsigned kernelType, int radius

int KZFBlur(KZF_DISPATCH_ARGS, unsigned amount);
int KZFSharpen(KZF_DISPATCH_ARGS, unsigned amount);
int KZFUnsharpMask(KZF_DISPATCH_ARGS, int threshold, int amount);
int KZFUnblurMask(KZF_DISPATCH_ARGS, int threshold, int amount);
