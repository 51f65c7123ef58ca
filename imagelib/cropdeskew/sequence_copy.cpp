// Copies of an image between channel sequences.
#include "imagelib/cropdeskew/sequence_copy.h"

#include <algorithm>
#include <cstring>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/scan_info.h"

namespace {

// Pixel layouts are converted through two tables of byte offsets, one for the source and one for
// the output. The copy moves whole rows when the layouts agree; otherwise it fetches both tables
// and passes one pixel at a time through this helper.
void copyPixel(const uint8_t* s, const int32_t* sp, uint8_t* d, const int32_t* dp, int32_t toChannels)
{
    // Read all four bytes first: in place the output pixel may overlap the source one.
    const uint8_t r = s[sp[0]], g = s[sp[1]], b = s[sp[2]], fourth = s[sp[3]];
    if (toChannels == 4) d[dp[3]] = fourth;
    d[dp[0]] = r;
    d[dp[1]] = g;
    d[dp[2]] = b;
}

}  // namespace

int32_t cdcSequenceChannels(int64_t sequence)
{
    if (sequence == 0) return 1;
    if (sequence == 1 || sequence == 3) return 3;
    if (sequence == 2 || sequence == 4 || sequence == 5) return 4;
    return 0;
}

int cdcCopyBetweenSequences(const CdcRaster& from, uint8_t* to, int32_t toChannels, int32_t toSequence,
                            int64_t toBytesPerLine, int64_t x, int64_t y, int64_t width, int64_t height)
{
    // A one-byte pixel has no channel order, so differing sequence codes do not matter there.
    const bool samePixels = from.channels == toChannels && (from.sequence == toSequence || toChannels == 1);
    const bool inPlace = from.pixels == to;
    const bool backwards = x == 0 && y == 0;
    if (samePixels) {
        // Capped at the output stride: 100 three-byte pixels with a stride of 296 copy 296 bytes,
        // not 300.
        const size_t rowBytes = size_t(std::min(width * from.channels, toBytesPerLine));
        for (int64_t i = 0; i < height; ++i) {
            // With strides of 300 in and 400 out, writing row 1 first would overwrite row 2, still
            // unread at byte 600.
            const int64_t row = backwards && inPlace ? height - 1 - i : i;
            std::memmove(to + row * toBytesPerLine, from.pixels + (y + row) * from.bytesPerLine + x * from.channels,
                         rowBytes);
        }
        return kCdcOk;
    }
    int32_t sp[4] = {0, 0, 0, 0}, dp[4] = {0, 0, 0, 0};
    int rc = cdcGetRGBChannelSequence(from.channels, from.sequence, sp);
    if (rc == kCdcOk) rc = cdcGetRGBChannelSequence(toChannels, toSequence, dp);
    // Leaves before any output byte is written.
    if (rc != kCdcOk) return rc;
    for (int64_t i = 0; i < height; ++i) {
        const int64_t row = backwards ? height - 1 - i : i;
        const uint8_t* s = from.pixels + (y + row) * from.bytesPerLine + x * from.channels;
        uint8_t* d = to + row * toBytesPerLine;
        for (int64_t j = 0; j < width; ++j) {
            // Growing from 3 to 4 bytes, column 1 fills bytes 4 to 7, and column 2's source at 6
            // to 8 has already been read.
            const int64_t col = backwards ? width - 1 - j : j;
            copyPixel(s + col * from.channels, sp, d + col * toChannels, dp, toChannels);
        }
    }
    return kCdcOk;
}
