// The codec's named byte-order helpers: the host test, word and double-word readers and
// writers for either byte order, the 32-bit look-ahead at a bit of the stream, and the
// word slots that the marker parser and writer and the Exif code take their words
// through. The decoder's scan data keep the 64-bit bit reader; the helpers are thin
// names over the fixed-order readers (jpg_stream.h).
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

// The codec's four word slots, pointed at the helpers of one byte order. Each stream
// or Exif block takes a set of its own by value, so concurrent jobs share no slot.
struct JpgWordSlots {
    uint32_t (*jpgGetWord)(const uint8_t* buffer, uint32_t* pos);
    uint32_t (*jpgGetStreamDWord)(const uint8_t* p, uint32_t bit);
    void (*jpgPutWord)(uint32_t value, uint8_t* buffer, uint32_t* pos);
    void (*jpgPutDWord)(uint32_t value, uint8_t* buffer, uint32_t* pos);
};

// The slots for data whose most significant byte comes first (the stream, Exif "MM"),
// or, with leastSignificantFirst, last (Exif "II"). The helpers go by the data's order
// byte by byte, so the host's order plays no part in the choice.
JpgWordSlots jpgWordSlots(bool leastSignificantFirst);

// Words and double words of an Exif block's TIFF data, offsets from its header, in the
// order the header names ("II" or "MM").
struct JpgTiffWords {
    const uint8_t* tiff;
    JpgWordSlots slots;
    uint32_t (*getDWord)(const uint8_t* buffer, uint32_t* pos);

    uint32_t word(uint32_t at) const { return slots.jpgGetWord(tiff, &at); }
    uint32_t dword(uint32_t at) const { return getDWord(tiff, &at); }
};
JpgTiffWords jpgTiffWords(const uint8_t* tiff, bool leastSignificantFirst);
