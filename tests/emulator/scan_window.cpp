/*
 * Turns the set-window record into the fields the device works with, returning false for a record
 * it cannot use, and gives the bits per pixel for the window's format.
 */
#include "tests/emulator/scan_window.h"

#include "tests/emulator/wire.h"

namespace pelvox::emulator {

bool ScanWindow::Parse(const uint8_t* d, size_t size)
{
    if (size < 71 || d[2] != 2) return false;
    baseRes = static_cast<uint16_t>(GetBe16(d + 5));
    if (baseRes == 0) baseRes = 300;
    left = GetBe32(d + 7);
    top = GetBe32(d + 11);
    width = GetBe32(d + 15);
    length = GetBe32(d + 19);
    xRes = static_cast<uint16_t>(GetBe16(d + 23));
    yRes = static_cast<uint16_t>(GetBe16(d + 25));
    pixels = GetBe32(d + 27);
    lines = GetBe32(d + 31);
    bytesPerLine = GetBe32(d + 35);
    format = GetBe32(d + 39);
    method = static_cast<uint16_t>(GetBe16(d + 43));
    transferKind = d[45];
    variant = d[46];
    compression = d[47];
    pageCount = static_cast<uint16_t>(GetBe16(d + 57));
    backgroundLines = d[59];
    options62 = d[62];
    options63 = d[63];
    options64 = d[64];
    // A well-formed record with 0 pixels or a 0 resolution also fails, though its fields are
    // filled in by then.
    valid = pixels > 0 && xRes > 0 && yRes > 0;
    return valid;
}

uint32_t ScanWindow::BitsPerPixel() const
{
    switch (format) {
    case 0x001: case 0x002: case 0x004: return 1;
    case 0x008: return 4;
    case 0x010: case 0x040: case 0x400: case 0x800: return 8;
    case 0x020: return 16;
    case 0x080: return 24;
    case 0x100: return 32;
    case 0x200: return 48;
    // An unlisted format is worked out from the line: 15300 bytes for 5100 pixels give 24.
    default: return pixels ? static_cast<uint32_t>((uint64_t)bytesPerLine * 8 / pixels) : 8;
    }
}

}  // namespace pelvox::emulator
