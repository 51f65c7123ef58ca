#include "imagelib/threshold/orvel2_pack.h"

#include "imagelib/threshold/engine_log.h"

namespace orvel2 {

int64_t GraySubArea2BW(uint8_t* dst, const uint8_t* gray, int64_t length, int64_t inBytes, int64_t outBytes,
                       uint8_t threshold, uint8_t background, int64_t margin)
{
    ORVEL_LOG("%d:[%s:%d] %s in: length=%d, inbytes=%d, outbytes=%d, threshold=%d, BackgroundColor=%d\n",
              "GraySubArea2BW", static_cast<int>(length), static_cast<int>(inBytes), static_cast<int>(outBytes),
              threshold, background);
    const int64_t stride = inBytes + 2 * margin;
    const int64_t packed = inBytes < 8 * outBytes ? inBytes / 8 : outBytes;
    for (int64_t y = 0; y < length; ++y) {
        const uint8_t* in = gray + (y + margin) * stride + margin;
        uint8_t* out = dst + y * outBytes;
        for (int64_t b = 0; b < packed; ++b) {
            uint8_t bits = 0;
            for (int k = 0; k < 8; ++k)
                bits = static_cast<uint8_t>((bits << 1) | (in[8 * b + k] >= threshold ? 1 : 0));
            out[b] = bits;
        }
        // Past the page's last whole byte: its last pixels, then white, so no byte of
        // the caller's row is left as it was.
        for (int64_t b = packed; b < outBytes; ++b) {
            uint8_t bits = 0;
            for (int k = 0; k < 8; ++k) {
                const int64_t x = 8 * b + k;
                bits = static_cast<uint8_t>((bits << 1) | (x >= inBytes || in[x] >= threshold ? 1 : 0));
            }
            out[b] = bits;
        }
    }
    ORVEL_LOG("%d:[%s:%d] %s Out: Success\n", "GraySubArea2BW");
    return 0;
}

}  // namespace orvel2
