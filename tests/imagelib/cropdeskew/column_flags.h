// The column flags and map a caller of the column searches owns: 255 and the identity
// over the width, with zero flags and end columns `pad` entries beyond each end.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/strip_preprocessing.h"

struct ColumnFlags {
    uint8_t* block = nullptr;
    uint8_t* flags = nullptr;
    uint16_t* map = nullptr;
    int32_t width;

    ColumnFlags(int32_t w, int32_t pad) : width(w) { block = cdcNewColumnBlock(w, pad, &flags, &map); }
    ~ColumnFlags() { cdcFree(block, "test columns"); }
    ColumnFlags(const ColumnFlags&) = delete;
    ColumnFlags& operator=(const ColumnFlags&) = delete;

    int32_t badCount() const
    {
        int32_t n = 0;
        for (int32_t x = 0; x < width; ++x) n += flags[x] == 0;
        return n;
    }
};
