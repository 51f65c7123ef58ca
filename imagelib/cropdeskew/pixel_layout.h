// Where red, green and blue sit in a pixel of an interleaved 8-bit image, and the gray
// values the backing measurements take from it. A gray image reads its one byte.
#pragma once

#include <cstdint>

struct CdcPixelLayout {
    int32_t channels = 1;
    int32_t r = 0, g = 0, b = 0;

    // (77 R + 150 G + 29 B + 128) >> 8
    int32_t lumaRounded(const uint8_t* px) const
    {
        return channels == 1 ? px[0] : (77 * px[r] + 150 * px[g] + 29 * px[b] + 128) >> 8;
    }
    // (77 R + 150 G + 29 B) >> 8
    int32_t lumaTruncated(const uint8_t* px) const
    {
        return channels == 1 ? px[0] : (77 * px[r] + 150 * px[g] + 29 * px[b]) >> 8;
    }
    // R + 2 G + B
    int32_t weightedSum(const uint8_t* px) const { return px[r] + 2 * px[g] + px[b]; }
};

// The layout of a format: 1, or -4 for anything but 8 bits with 1, 3 or 4 channels and a
// channel sequence that fits the pixel (see cdcGetRGBChannelSequence).
int cdcPixelLayoutOf(int32_t depth, int32_t channels, int32_t channelSeq, CdcPixelLayout& layout);
