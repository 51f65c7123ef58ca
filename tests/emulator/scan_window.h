// The last window the host set (96-byte set-window record), as the device reads it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelvox::emulator {

struct ScanWindow {
    bool valid = false;
    uint16_t xRes = 0, yRes = 0;
    uint16_t baseRes = 300;     // unit of left, top, width and length: 1/baseRes inch
    uint32_t left = 0, top = 0, width = 0, length = 0;
    uint32_t pixels = 0, lines = 0, bytesPerLine = 0, format = 0;
    uint16_t method = 0;        // 0 flatbed, 1 front, 4 duplex, 5 rear
    uint8_t transferKind = 0;   // 0 raw, 3/4 device JPEG
    uint8_t variant = 0;
    uint8_t compression = 0;
    uint8_t backgroundLines = 0;
    uint8_t options62 = 0, options63 = 0, options64 = 0;
    uint16_t pageCount = 0;

    // Parses the record; false when it is too short or not version 2.
    bool Parse(const uint8_t* data, size_t size);
    uint32_t BitsPerPixel() const;
    bool Colour() const { return format >= 0x040 && format <= 0x200; }
    bool Jpeg() const { return transferKind == 3 || transferKind == 4; }
    bool Duplex() const { return method == 4; }
};

}  // namespace pelvox::emulator
