// Patch-code sheets drawn by the creator into a test-owned buffer, and pixel access.
#pragma once

#include <cstdint>
#include <vector>

#include "imagelib/cleanup/patch_code.h"

struct DrawnSheet {
    std::vector<uint8_t> pixels;
    long bytesPerLine = 0, msg = 0, status = 0;
    long bits = 8, width = 0, height = 0;

    // True when pixel (x, row) is black in every colour byte (or its bit is clear).
    bool black(long x, long row) const
    {
        const uint8_t* line = pixels.data() + row * bytesPerLine;
        if (bits == 1) return !(line[x / 8] & (0x80 >> (x % 8)));
        for (long c = 0; c < (bits == 8 ? 1 : 3); ++c)
            if (line[x * (bits / 8) + c]) return false;
        return true;
    }
};

inline DrawnSheet DrawSheet(long type, long bits, long width, long height, long xRes, long yRes = -1,
                            long sequence = 0, uint8_t fill = 0)
{
    DrawnSheet s;
    s.bits = bits;
    s.width = width;
    s.height = height;
    s.pixels.assign(size_t((bits * width + 7) / 8 * height), fill);
    uint8_t* buffer = s.pixels.data();
    s.msg = pcrPatchCodeCreator(type, &buffer, &s.bytesPerLine, bits, sequence, width, height, xRes,
                                yRes < 0 ? xRes : yRes, &s.status);
    return s;
}
