// Big-endian field access for the scanner's records.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelvox::emulator {

// Moves integers byte by byte, so host byte order and pointer alignment don't matter; wider fields
// build on the 16-bit pair.
inline void PutBe16(uint8_t* p, uint32_t v) { p[0] = static_cast<uint8_t>(v >> 8); p[1] = static_cast<uint8_t>(v); }
// Bits above 24 are dropped: 0x12345678 is stored as 34 56 78.
inline void PutBe24(uint8_t* p, uint32_t v) { p[0] = static_cast<uint8_t>(v >> 16); PutBe16(p + 1, v); }
inline void PutBe32(uint8_t* p, uint32_t v) { PutBe16(p, v >> 16); PutBe16(p + 2, v); }
inline uint32_t GetBe16(const uint8_t* p) { return (uint32_t)p[0] << 8 | p[1]; }
inline uint32_t GetBe24(const uint8_t* p) { return (uint32_t)p[0] << 16 | GetBe16(p + 1); }
// The high half is already uint32_t, so 0x8000 and above shift without signed overflow.
inline uint32_t GetBe32(const uint8_t* p) { return GetBe16(p) << 16 | GetBe16(p + 2); }

}  // namespace pelvox::emulator
