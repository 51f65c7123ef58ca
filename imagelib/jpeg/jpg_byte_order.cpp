// Named byte-order helpers over the codec's fixed-order readers and writers.
#include "imagelib/jpeg/jpg_byte_order.h"

#include <cstring>

#include "imagelib/jpeg/jpg_stream.h"

// Reads and writes 16- and 32-bit values in a fixed byte order, mostly by handing the call to the
// jpg_stream.h functions. Callers choose an order once through jpgWordSlots or jpgTiffWords and
// then work through the returned pointers. No state is shared: the caller owns every position, and
// the host test steers none of the other helpers.
int32_t jpgIsBigEndian()
{
    const uint16_t one = 1;
    uint8_t first;
    std::memcpy(&first, &one, 1);
    return first == 0 ? 1 : 0;
}

uint32_t jpgGetWord_LittleEndian(const uint8_t* buffer, uint32_t* pos) { return jpgGetWordMM(buffer, pos); }
uint32_t jpgGetDWord_LittleEndian(const uint8_t* buffer, uint32_t* pos) { return jpgGetDWordMM(buffer, pos); }
uint32_t jpgGetWord_BigEndian(const uint8_t* buffer, uint32_t* pos) { return jpgGetWordII(buffer, pos); }
uint32_t jpgGetDWord_BigEndian(const uint8_t* buffer, uint32_t* pos) { return jpgGetDWordII(buffer, pos); }

void jpgPutWord_LittleEndian(uint32_t value, uint8_t* buffer, uint32_t* pos) { jpgPutWordMM(value, buffer, pos); }
void jpgPutDWord_LittleEndian(uint32_t value, uint8_t* buffer, uint32_t* pos) { jpgPutDWordMM(value, buffer, pos); }

void jpgPutWord_BigEndian(uint32_t value, uint8_t* buffer, uint32_t* pos)
{
    buffer[(*pos)++] = uint8_t(value);
    buffer[(*pos)++] = uint8_t(value >> 8);
}

void jpgPutDWord_BigEndian(uint32_t value, uint8_t* buffer, uint32_t* pos)
{
    // The low half must go first: 0x11223344 is stored as 44 33 22 11.
    jpgPutWord_BigEndian(value & 0xFFFF, buffer, pos);
    jpgPutWord_BigEndian(value >> 16, buffer, pos);
}

uint32_t jpgGetStreamDWord_LittleEndian(const uint8_t* p, uint32_t bit)
{
    uint32_t at = 0;
    // With bit 3, the top word loses its upper three bits and the fifth byte's upper three fill
    // the gap. All five bytes must be readable, even for bit 0.
    const uint32_t top = jpgGetDWordMM(p, &at);
    // bit 0 takes nothing of the fifth byte; the shift is split so it never reaches 32.
    return (top << bit) | ((uint32_t(p[4]) << 24) >> (31 - bit) >> 1);
}

uint32_t jpgGetStreamDWord_BigEndian(const uint8_t* p, uint32_t bit)
{
    return __builtin_bswap32(jpgGetStreamDWord_LittleEndian(p, bit));
}

void jpgPutWordBuffer(uint32_t value, uint8_t* p)
{
    uint32_t at = 0;
    jpgPutWordMM(value & 0xFFFF, p, &at);
}

void jpgPutStreamWord(uint32_t value, int32_t bits, uint8_t* data, uint32_t* pos, uint32_t* bit)
{
    for (int32_t i = bits - 1; i >= 0; --i) {
        data[*pos] = uint8_t(data[*pos] | (((value >> i) & 1u) << (7 - *bit)));
        if (++*bit == 8) {
            *bit = 0;
            // Clearing happens even after the last bit, so data needs one spare byte.
            data[++*pos] = 0;
        }
    }
}

JpgWordSlots jpgWordSlots(bool leastSignificantFirst)
{
    // Keep the initialisers in field order: both put slots share a signature, so a swap would
    // still compile.
    if (leastSignificantFirst)
        return {jpgGetWord_BigEndian, jpgGetStreamDWord_BigEndian, jpgPutWord_BigEndian, jpgPutDWord_BigEndian};
    return {jpgGetWord_LittleEndian, jpgGetStreamDWord_LittleEndian, jpgPutWord_LittleEndian,
            jpgPutDWord_LittleEndian};
}

JpgTiffWords jpgTiffWords(const uint8_t* tiff, bool leastSignificantFirst)
{
    // Only the pointer is kept, so the TIFF data must outlive the result.
    return {tiff, jpgWordSlots(leastSignificantFirst),
            leastSignificantFirst ? jpgGetDWord_BigEndian : jpgGetDWord_LittleEndian};
}
