// Sampling of one MCU for the encoder: the pixels of the MCU whose top-left pixel is at
// origin (lines lineStep bytes apart, bpp bytes a pixel) into the block store, each
// component's blocks taking every hStep[c]-th pixel of every vStep[c]-th line, so
// subsampled chroma takes the top-left pixel of each group. The samples are stored as
// bytes; the transform takes off the 128.
#pragma once

#include "imagelib/jpeg/jpg_encoder_block.h"

#include <cstdint>

// The samplers' arguments; each leaves alone those it does not need. pos: the byte of
// R, G and B within a pixel. tables: the colour tables of jpgCreateRGBToYCbCr, built
// with `shift`. pixelsRight: pixels each line holds from origin on (at least the MCU
// width); where there are more, the colour path reads a little ahead.
using JpgSampling = void(int32_t adobe, const uint8_t* origin, JpgBlockStore& store, int32_t bpp,
                         const int32_t pos[4], int64_t lineStep, int32_t nf, int32_t mcuWidth,
                         int32_t mcuHeight, const int32_t (*tables)[3][256], int32_t shift,
                         const int8_t hStep[4], const int8_t vStep[4], int32_t pixelsRight);

// Nf = 1: the gray bytes.
JpgSampling jpgSampling_C1;
// Nf = 3: with adobe the R, G and B bytes as they are, else Y, Cb and Cr from the
// colour tables, (T_R,c[R] + T_G,c[G] + T_B,c[B]) >> shift.
JpgSampling jpgSampling_C3;
