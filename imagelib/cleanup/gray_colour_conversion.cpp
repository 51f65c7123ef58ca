// 8-bit gray <-> 3- or 4-channel colour in the layout of a channel sequence.
#include <cstring>

#include "imagelib/cleanup/cleanup_log.h"
#include "imagelib/cleanup/common_helpers.h"

namespace {

// The checks both directions share; rows must hold their pixels on both sides.
bool ConversionArgumentsValid(const uint8_t* source, const uint8_t* destination, int depth,
                              int channels, int sequence, int width, int height, int sourceStep,
                              int destinationStep, bool toColour)
{
    if (!source || !destination || depth != 8) return false;
    if ((channels != 1 && channels != 3 && channels != 4) || sequence < 0 || sequence > 5) return false;
    // Sequence 5 puts blue in a fourth byte that a 3-byte pixel does not have.
    if (channels == 3 && sequence == 5) return false;
    if (height <= 0 || width <= 0 || destinationStep <= 0 || sourceStep <= 0) return false;
    int64_t colourRow = int64_t(width) * channels;
    // The colour side needs width * channels bytes in a row and the gray side needs width. For a
    // width of 100 and three channels that is 300 and 100; toColour tells which step belongs to
    // which side.
    return (toColour ? destinationStep : sourceStep) >= colourRow &&
           (toColour ? sourceStep : destinationStep) >= width;
}

int CopyRows(const uint8_t* source, uint8_t* destination, int width, int height, int sourceStep,
             int destinationStep)
{
    // With one shared buffer nothing is copied, even if the two steps differ.
    if (source != destination)
        for (int y = 0; y < height; ++y)
            std::memmove(destination + int64_t(y) * destinationStep, source + int64_t(y) * sourceStep,
                         size_t(width));
    return 1;
}

}  // namespace

int comConvertGraytoRGB(const uint8_t* source, uint8_t* destination, int depth, int channels,
                        int sequence, int width, int height, int sourceBytesPerLine,
                        int destinationBytesPerLine)
{
    CLEANUP_IN(kLogCleanupKernel);
    if (!ConversionArgumentsValid(source, destination, depth, channels, sequence, width, height,
                                  sourceBytesPerLine, destinationBytesPerLine, true)) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!! Wrong parameters.\n", VELTRO_HERE);
        return -2;
    }
    // One channel is already gray, so the sequence plays no part beyond having passed the range
    // check.
    if (channels == 1) return CopyRows(source, destination, width, height, sourceBytesPerLine, destinationBytesPerLine);
    ChannelPositions p = ChannelPositionsOf(unsigned(sequence));
    // Rows run backwards so that a destination that shares the source's buffer is safe.
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* in = source + int64_t(y) * sourceBytesPerLine;
        uint8_t* out = destination + int64_t(y) * destinationBytesPerLine;
        // Pixels also run backwards, because a colour pixel starts at or after its gray byte. With
        // three channels, x = 5 writes bytes 15 to 17 while gray bytes 0 to 4 are still unread;
        // going forwards, x = 0 would overwrite bytes 1 and 2 first.
        for (int x = width - 1; x >= 0; --x) {
            uint8_t v = in[x];
            uint8_t* px = out + int64_t(x) * channels;
            // In a four-byte pixel the byte that p does not name keeps its old value.
            px[p.r] = v;
            px[p.g] = v;
            px[p.b] = v;
        }
    }
    CLEANUP_OUT(kLogCleanupKernel, 1);
    return 1;
}

int comConvertRGBtoGray(const uint8_t* source, uint8_t* destination, int depth, int channels,
                        int sequence, int width, int height, int sourceBytesPerLine,
                        int destinationBytesPerLine)
{
    CLEANUP_IN(kLogCleanupKernel);
    if (!ConversionArgumentsValid(source, destination, depth, channels, sequence, width, height,
                                  sourceBytesPerLine, destinationBytesPerLine, false)) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!! Wrong parameters.\n", VELTRO_HERE);
        return -2;
    }
    if (channels == 1) return CopyRows(source, destination, width, height, sourceBytesPerLine, destinationBytesPerLine);
    // Products for the 256 possible byte values, scaled by 256, so that the pixel loop needs just
    // lookups, additions and a shift.
    int red[256], green[256], blue[256];
    for (int v = 0; v < 256; ++v) {
        red[v] = 76 * v;
        green[v] = 150 * v;
        // The 128 is the rounding half for the shift by 8, added once per pixel by way of the blue
        // table.
        blue[v] = 29 * v + 128;
    }
    ChannelPositions p = ChannelPositionsOf(unsigned(sequence));
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = source + int64_t(y) * sourceBytesPerLine;
        uint8_t* out = destination + int64_t(y) * destinationBytesPerLine;
        // Forward order suits this direction: the gray byte x lies before the pixels still to be
        // read in the row, which start at (x + 1) * channels.
        for (int x = 0; x < width; ++x) {
            const uint8_t* px = in + int64_t(x) * channels;
            // A pixel of 100, 100, 100 sums to 7600 + 15000 + 2900 + 128 = 25628 and gives 100.
            // White sums to 65153 and gives 254.
            int g = (red[px[p.r]] + green[px[p.g]] + blue[px[p.b]]) >> 8;
            out[x] = uint8_t(g > 255 ? 255 : g);
        }
    }
    CLEANUP_OUT(kLogCleanupKernel, 1);
    return 1;
}
