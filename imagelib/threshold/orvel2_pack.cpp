/*
 * Turns gray rows into bit rows by handing one line at a time to PackGrayRow, after stepping over
 * the margin around the image.
 */
#include "imagelib/threshold/orvel2_pack.h"

#include "imagelib/services/colour_conversion.h"
#include "imagelib/threshold/engine_log.h"

namespace orvel2 {

int64_t GraySubArea2BW(uint8_t* dst, const uint8_t* gray, int64_t length, int64_t inBytes, int64_t outBytes,
                       uint8_t threshold, uint8_t background, int64_t margin)
{
    ORVEL_LOG("%d:[%s:%d] %s in: length=%d, inbytes=%d, outbytes=%d, threshold=%d, BackgroundColor=%d\n",
              "GraySubArea2BW", static_cast<int>(length), static_cast<int>(inBytes), static_cast<int>(outBytes),
              threshold, background);
    const int64_t stride = inBytes + 2 * margin;
    for (int64_t y = 0; y < length; ++y)
        PackGrayRow(dst + y * outBytes, gray + (y + margin) * stride + margin, inBytes, outBytes, threshold);
    ORVEL_LOG("%d:[%s:%d] %s Out: Success\n", "GraySubArea2BW");
    return 0;
}

}  // namespace orvel2
