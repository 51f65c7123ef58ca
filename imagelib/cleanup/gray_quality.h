// Gray-quality enhancement of 8-bit gray pages and photographs: a reduced (or enlarged)
// work image is analysed, one of fifteen cases builds a tone table, and the table is
// applied to the full page.
#pragma once

#include <cstdint>

// pIn and pOut hold width x height bytes (packed rows) and may be the same buffer.
// pIn is only read when they differ. Returns 0 with the enhanced page in pOut, or 1
// when memory ran out, with pOut a copy of pIn. A page too small to analyse (a work
// image under 15 pixels) comes back as a copy with result 0.
int PhotoGray(uint8_t* pOut, const uint8_t* pIn, uint64_t width, uint64_t height);

// Pages processed by PhotoGray in this process (numbers its debug images).
int32_t PhotoGrayPageCount();
