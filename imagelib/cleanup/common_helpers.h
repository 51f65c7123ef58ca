// Small helpers the clean-up engines share with the continuous-form cutter: where R, G,
// B and the fourth byte sit in a pixel, the module's allocation wrappers, gray <-> colour
// conversion and a nearest-neighbour rescale with channel reordering.
// Results: 1 done, -2 wrong parameters, -9 out of memory.
#pragma once

#include <cstdint>

// Byte positions of R, G, B and the fourth byte for sequence codes 0..5 (a fourth
// position of 0 means the layout has no separate fourth byte).
struct ChannelPositions {
    int r, g, b, fourth;
};
ChannelPositions ChannelPositionsOf(unsigned sequence);  // codes above 5 read as 0

// order[k] = k for k < channels, then with 3 or 4 channels order[0..3] = R, G, B,
// fourth. order holds at least four ints.
int comGetRGBChannelSequence(int channels, unsigned sequence, int* order);

// AllocateMemory / AllocateMemoryInternal with flags 0 (not cleared). NULL: failure.
void* comAllocateRetryExt(void* block, uint64_t size);
void* comAllocateRetry(void* block, int size);

// Nearest-neighbour source index for each of count destination indexes, with guard
// entries before and after that repeat the first and last value; table points at
// entry 0 and has room for guard entries on both sides.
int comGetPosition(int* table, int destinationScale, int sourceScale, int count,
                   int sourceLength, unsigned guard, unsigned shift);

int comConvertGraytoRGB(const uint8_t* source, uint8_t* destination, int depth, int channels,
                        int sequence, int width, int height, int sourceBytesPerLine,
                        int destinationBytesPerLine);
// (76 R + 150 G + 29 B + 128) >> 8.
int comConvertRGBtoGray(const uint8_t* source, uint8_t* destination, int depth, int channels,
                        int sequence, int width, int height, int sourceBytesPerLine,
                        int destinationBytesPerLine);

int comScaleRGB(const uint8_t* source, uint8_t* destination, int depth, int sourceChannels,
                int sourceSequence, int sourceWidth, int sourceHeight, int sourceBytesPerLine,
                int sourceXRes, int sourceYRes, int destinationChannels, int destinationSequence,
                int destinationWidth, int destinationHeight, int destinationBytesPerLine,
                int destinationXRes, int destinationYRes);
