// The run of a turn where every pixel is sampled and a colour pixel keeps its byte
// order with no calibration line to tone down: the most common output, kept in one tight
// loop whose positions and weights stay in registers.
#pragma once

#include <cstdint>

// The walk's run of n pixels of C (3 or 4) bytes, the first at walk position (XW, YW)
// and each next one J, I further on and du bytes further in the output. rows and map
// are the source's rows and column table; lastWide the last column whose pixel can be
// read as four bytes; keep the bytes of a sampled pixel that are written (a four-byte
// pixel's fourth byte is written 0). Every byte equals that of CdcPixelWriter's sample.
template <int C>
void cdcSamplePlainRun(const uint8_t* const* rows, const uint16_t* map, int32_t lastWide, uint32_t keep, int64_t XW,
                       int64_t YW, int64_t J, int64_t I, uint8_t* px, int64_t du, int32_t n);
