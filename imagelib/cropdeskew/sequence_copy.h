// Copies of an image between channel sequences: a rectangle of the source written to the
// top left of the output, row by row when the layouts agree, else pixel by pixel
// through the byte positions of both sequences.
#pragma once

#include <cstdint>

// Bytes of a pixel in a channel sequence: 1 for 0, 3 for 1 and 3, 4 for 2, 4 and 5; 0
// for any other code.
int32_t cdcSequenceChannels(int64_t sequence);

struct CdcRaster {
    const uint8_t* pixels;
    int32_t channels;
    int32_t sequence;
    int64_t bytesPerLine;
};

// The source rectangle (x, y, width × height) goes to (0, 0) of the output. Source and
// output may be the same buffer: rectangles starting at (0, 0) are copied from their last
// pixel backwards (so a pixel may grow in place), others forwards (they move towards the
// top left). Returns 1, or the failure of the channel-position table (-2, -4).
int cdcCopyBetweenSequences(const CdcRaster& from, uint8_t* to, int32_t toChannels, int32_t toSequence,
                            int64_t toBytesPerLine, int64_t x, int64_t y, int64_t width, int64_t height);
