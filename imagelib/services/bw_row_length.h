// The 1-bit row length the library states back in OutImage.BW.BytesPerLine, a 16-bit
// field. Every length stated there is worked out in 64 bits and stored here, and only
// when the field holds it: a longer row is never cut to its low 16 bits. The exports
// declare the row they state with their output contract (output_contracts.h), and the
// output step refuses a record whose row the field cannot hold before anything is written.
#pragma once

#include <cstdint>

#include "veltro/nidata.h"

constexpr uint64_t kBWRowLengthMax = UINT16_MAX;

inline bool BWRowLengthFits(uint64_t bytes) { return bytes <= kBWRowLengthMax; }

// The rows of the 1-bit output a record asks for: BW.BytesPerLine, or Pixel / 8 where the
// caller left it 0.
inline uint64_t BWOutputRowBytes(const NIDATA& ni)
{
    return ni.OutImage.BW.BytesPerLine ? ni.OutImage.BW.BytesPerLine : ni.InImage.Pixel / 8;
}

// Writes `bytes` into BW.BytesPerLine; false, with the field as it was, where it does not fit.
inline bool StateBWRowBytes(NIBWOutput& bw, uint64_t bytes)
{
    if (!BWRowLengthFits(bytes)) return false;
    bw.BytesPerLine = static_cast<uint16_t>(bytes);
    return true;
}
