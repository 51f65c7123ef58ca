// Inverse DCT of the decoder: dequantisation folded into the AAN fast inverse DCT with
// 8-bit constants, as the IJG library's fast integer method computes it.
#pragma once

#include <cstdint>

// The 64 samples of a decoded block (coefficients in natural order, the natural
// positions of its `count` AC values in written[]), dequantised by the scaled table q,
// as eight lines of eight samples `stride` bytes apart from out.
// AC terms and steps fit 16 bits, as the Huffman decoding and the quantisation tables
// give them. A block with only its DC term is one value; blocks whose values provably
// stay within 16 bits take the 16-bit lanes (from the SSE2 level on), blocks of small
// terms the 32-bit lanes, any other the 64-bit method. All give the same samples.
void jpgInverseDctBlock(const int32_t* coef, const int32_t* q, const uint8_t* written, int count, uint8_t* out,
                        int64_t stride);
