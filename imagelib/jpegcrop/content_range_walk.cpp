// This file walks a page for the content-range crop: once to find the content range,
// once to hand the range's lines to the output.
#include "imagelib/jpegcrop/content_range_walk.h"

#include "imagelib/jpeg/jpg_jobs.h"
#include "imagelib/jpeg/jpg_log.h"
#include "imagelib/jpeg/jpg_memory.h"
#include "imagelib/jpeg/jpg_tables.h"

#include <cstring>

namespace {
constexpr int32_t kStripLines = 128;
}

int32_t detectContentRange(PageLines& page, const PageFormat& format, int32_t height, int32_t xRes, int32_t yRes,
                           ContentRect* rect)
{
    ContentRangeDetector detector;
    if (!detector.start(format.width, height, xRes, yRes)) return JPGMsg_Memory;
    const int32_t channels = format.bits / 8;
    const size_t stride = size_t(channels) * size_t(format.width);
    // Strips are gathered across segment ends, so every strip but the last has 128 lines.
    // The next strip's first lines, which a strip's last lines are compared with, are
    // read with it and stay in the buffer for the next strip.
    const int32_t ahead = detector.linesBelowAStrip();
    uint8_t* strip = static_cast<uint8_t*>(jpgAllocateRetry(uint64_t(kStripLines + ahead) * stride));
    if (!strip) return JPGMsg_Memory;
    int32_t result = 1;
    int32_t have = 0;  // lines from y0 on in the buffer
    for (int32_t y0 = 0; y0 < height && result == 1; y0 += kStripLines) {
        const int32_t count = height - y0 < kStripLines ? height - y0 : kStripLines;
        const int32_t want = height - y0 < count + ahead ? height - y0 : count + ahead;
        while (have < want) {
            const uint8_t* lines;
            const int32_t n = page.next(want - have, &lines);
            if (n == 0) break;
            for (int32_t i = 0; i < n; ++i)
                std::memcpy(strip + size_t(have + i) * stride, lines + size_t(i) * size_t(page.stride()), stride);
            have += n;
        }
        if (have < want) {
            result = page.failure() < 1 ? page.failure() : JPGMsg_DamagedData;
            break;
        }
        result = detector.addStrip(strip, channels, format.channelSeq, int32_t(stride), y0, count, want - count);
        have = want - count;
        std::memmove(strip, strip + size_t(count) * stride, size_t(have) * stride);
    }
    jpgFree(strip);
    if (result < 1) {
        JPG_LOG_ERROR("Error!!Failed: nMsg=%d\n", result);
        return result;
    }
    return detector.finish(rect);
}

int32_t streamRange(PageLines& page, int32_t at, int32_t from, int32_t count, int32_t left, int32_t bytesPerPixel,
                    RangeOutput& out)
{
    if (from > at && !page.skip(from - at)) return page.failure() < 1 ? page.failure() : JPGMsg_DamagedData;
    const size_t offset = size_t(left) * size_t(bytesPerPixel);
    while (count > 0) {
        const uint8_t* lines;
        const int32_t n = page.next(count, &lines);
        if (n == 0) return page.failure() < 1 ? page.failure() : JPGMsg_DamagedData;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t r = out.put(lines + size_t(i) * size_t(page.stride()) + offset);
            if (r != JPGMsg_Ok) return r;
        }
        count -= n;
    }
    return JPGMsg_Ok;
}

ImageResult rangeWalkFailure(int32_t r)
{
    int64_t status = 0;
    int64_t msg = jpgGetKZMessage(r, &status);
    if (r == JPGMsg_DamagedData) msg = SS_ILLEGALDATA, status = ERR_ILLEGALDATA;
    JPG_LOG_ERROR("Error!!Jpeg failed: ImageId=%d, Out=%d, Status=%d\n", 0, int32_t(msg), int32_t(status));
    return {msg, status};
}
