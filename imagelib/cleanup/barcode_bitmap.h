// The page as a device-independent bitmap without file header: 40-byte header, a
// gray or black-and-white colour table, rows bottom-up on a 4-byte stride.
#pragma once

#include <cstdint>

#include "veltro/nidata.h"

struct PackedBitmap {
    uint8_t* data;  // one zero-filled AllocateMemory block
    uint32_t size;
};

// False when the block cannot be had or would not fit 32 bits.
bool BarcodePackBitmap(const uint8_t* page, const NIInImage& in, PackedBitmap* out);
