// This file reads a JFIF stream's header for the JPEG crop: a walk over the segments up
// to SOS, then the codec's header reader on the header closed by an EOI.
#include "imagelib/jpegcrop/crop_stream_header.h"

#include "imagelib/jpeg/jpg_interface.h"
#include "imagelib/jpeg/jpg_log.h"

#include <vector>

bool readCropStreamHeader(const uint8_t* p, uint32_t size, uint32_t window, CropStreamHeader* h, ImageResult* fail)
{
    *h = CropStreamHeader{0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0};
    if (window > size) window = size;
    uint32_t i = 2;
    bool sos = false, sof = false;
    while (i + 4 <= window && p[i] == 0xFF) {
        const uint8_t m = p[i + 1];
        const uint32_t len = uint32_t(p[i + 2] << 8) | p[i + 3];
        if (len < 2 || uint64_t(i) + 2 + len > size) break;
        if (m == 0xC0) h->heightPos = i + 5, sof = true;
        if (m == 0xDD) h->driPos = i + 4;
        if (m == 0xDA) {
            h->sosPos = i;
            h->headerEnd = i + 2 + len;
            sos = true;
            break;
        }
        i += 2 + len;
    }
    if (!sos || !sof) {
        JPG_LOG_ERROR("Error!!Unsupport Jpeg image format.\n");
        *fail = {SS_NOTSUPPORT, ERR_ILLEGALDATA};
        return false;
    }
    std::vector<uint8_t> header(p, p + h->headerEnd);
    header.push_back(0xFF);
    header.push_back(0xD9);
    int64_t status = 0;
    const int64_t msg = jpgGetJFIFImageInfo(header.data(), header.size(), &h->bits, &h->width, &h->height, &h->xRes,
                                            &h->yRes, &h->mcus, nullptr, nullptr, nullptr, nullptr, &status);
    if (msg != SS_SUCCESS) {
        JPG_LOG_ERROR("Error!! Out=%d, Status=%d\n", int32_t(msg), int32_t(status));
        *fail = {msg, status};
        return false;
    }
    // A single component's scan is one block an MCU; an interleaved one at least one of
    // each component.
    h->blocks = h->bits == 8 ? ((h->width + 7) / 8) * ((h->height + 7) / 8) : h->mcus * (h->bits / 8);
    return true;
}
