// The codec's named byte-order helpers: the host test, word and double-word readers and
// writers for either byte order, and the 32-bit look-ahead at a bit of the stream. The
// stream parser and the decoder keep their fixed-order readers (jpg_stream.h) and the
// 64-bit bit reader; these are thin names over the same rules.
//
// The suffix names the host a helper suits, not the order in the data: the _LittleEndian
// helpers take or put the most significant byte first (JPEG's own order, read on a
// little-endian host), the _BigEndian helpers the least significant byte first (Exif
// "II" data). Readers read at *pos and advance it by 2 or 4; writers do the same.
#pragma once

#include <cstdint>

// 1 on a big-endian host, else 0.
int32_t jpgIsBigEndian();

uint32_t jpgGetWord_LittleEndian(const uint8_t* buffer, uint32_t* pos);
uint32_t jpgGetDWord_LittleEndian(const uint8_t* buffer, uint32_t* pos);
uint32_t jpgGetWord_BigEndian(const uint8_t* buffer, uint32_t* pos);
uint32_t jpgGetDWord_BigEndian(const uint8_t* buffer, uint32_t* pos);
void jpgPutWord_LittleEndian(uint32_t value, uint8_t* buffer, uint32_t* pos);
void jpgPutDWord_LittleEndian(uint32_t value, uint8_t* buffer, uint32_t* pos);
void jpgPutWord_BigEndian(uint32_t value, uint8_t* buffer, uint32_t* pos);
void jpgPutDWord_BigEndian(uint32_t value, uint8_t* buffer, uint32_t* pos);

// The 32 stream bits that start at bit `bit` (0..7, from the top) of p[0], taken from
// the five bytes at p, first bit at the top of the host-order word. Nothing moves.
uint32_t jpgGetStreamDWord_LittleEndian(const uint8_t* p, uint32_t bit);
// The same bits laid out for a big-endian host: the bytes of the word above reversed.
uint32_t jpgGetStreamDWord_BigEndian(const uint8_t* p, uint32_t bit);

// Stores the low 16 bits of value at p, most significant byte first.
void jpgPutWordBuffer(uint32_t value, uint8_t* p);

// Appends the low `bits` bits of value to a segment, most significant first, at byte
// *pos with *bit bits of it used; a full byte moves *pos on and sets the next byte to 0
// (the byte at *pos must be 0 or hold only the used bits). No byte stuffing: segments
// are stuffed when the stream is assembled. The encoder's own writer (JpgBitWriter)
// packs whole codes at once and stuffs as it goes.
void jpgPutStreamWord(uint32_t value, int32_t bits, uint8_t* data, uint32_t* pos, uint32_t* bit);
