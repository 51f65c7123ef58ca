// Encoder core: lines of 8-bit gray or 24/32-bit colour pixels to the entropy-coded
// segment of an encoding job, strip by strip; the stream is assembled after the last line.
#pragma once

#include "imagelib/jpeg/jpg_job.h"

#include <cstdint>

// Encodes the lines [posY, min(height, posY + lines)) of buffer (line posY at its
// start, bytesPerLine apart). After the last line the stream is assembled into the
// job's output and its length written to *jfifSize (left as it was before).
// 1, -2 (strip not on an MCU row), -9.
int32_t jpgEncodeStrip(JPGJob* job, const uint8_t* buffer, int32_t posY, int32_t lines,
                       int32_t bytesPerLine, uint32_t* jfifSize);

// The colour tables: tables[src][comp][i] is the contribution of value i of source
// channel src (R, G, B) to component comp (Y, Cb, Cr), trunc(k x 2^shift + 0.5) x i,
// with 128 x 2^shift added in the blue tables of Cb and Cr. The encoder builds them
// once per process with shift 12.
void jpgCreateRGBToYCbCr(int32_t tables[3][3][256], int32_t shift);
