// Decoder core: entropy-coded segments of a parsed job back to pixel lines, strip by
// strip, and the conversion from YCbCr to the caller's RGB channel order.
#pragma once

#include "imagelib/jpeg/jpg_job.h"

#include <cstdint>

// Decodes one MCU at `out` (its top-left byte; pixels Nf bytes apart). 1, or -301.
int32_t jpgDecodeMCU(JPGECS* segment, const JPGJob* job, uint8_t* out, int32_t bytesPerLine);

// Decodes the lines [posY, min(height, posY + lines)) into buffer (line posY at its
// start) and converts them to the job's output bytes per pixel and channel order.
// 1, -2 (geometry), -4 (conversion), -9, or -301 for damaged data (lines still converted).
// *linesDecoded (when given): the lines from posY on whose every MCU was decoded; the
// lines below them hold whatever the conversion made of the buffer's bytes.
int32_t jpgDecodeStrip(JPGJob* job, uint8_t* buffer, int32_t posY, int32_t lines,
                       int32_t bytesPerLine, int32_t* linesDecoded = nullptr);

// Converts `lines` lines of intermediate pixels (Nf bytes each) in place or into dst.
// 1, -2 for a missing buffer, -4 for an unsupported combination.
int32_t jpgConvertYCbCrToRGB(int32_t adobe, const uint8_t* src, uint8_t* dst,
                             int32_t precision, int32_t nf, int32_t outBytesPerPixel,
                             int32_t channelSeq, int32_t width, int32_t lines,
                             int32_t srcBytesPerLine, int32_t dstBytesPerLine);
