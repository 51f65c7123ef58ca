// This file reads the scan of a JFIF stream for the JPEG crop with the codec's own marker
// reader, and holds the frame a header claims against the coded data that can back it.
#include "imagelib/jpegcrop/crop_coded_data.h"

#include "imagelib/jpeg/jpg_jobs.h"
#include "imagelib/jpeg/jpg_log.h"
#include "imagelib/jpeg/jpg_stream.h"

bool readCropCodedData(const uint8_t* p, uint32_t size, const CropStreamHeader& h, CropCodedData* d,
                       ImageResult* fail)
{
    *d = CropCodedData{};
    uint64_t stuffed = 0;
    uint32_t pos = h.headerEnd;
    d->end = size;
    for (;;) {
        const int32_t tag = jpgReadJpegTag(p, &pos, size);
        if (tag < 0) break;
        if (tag == 0xD9) {
            d->end = pos - 2;
            d->ended = true;
            break;
        }
        if (tag == 0x00) {
            ++stuffed;
        } else if (tag >= 0xD0 && tag <= 0xD7) {
            ++d->restarts;
        } else if (tag == 0xDC) {
            JPG_LOG_ERROR("Error!!The scan's lines are given by a DNL segment.\n");
            *fail = {SS_NOTSUPPORT, ERR_NOTSUPPORT};
            return false;
        }
        // Any other marker inside the scan is data to the decoder too.
    }
    const uint64_t span = d->end > h.headerEnd ? d->end - h.headerEnd : 0;
    const uint64_t markers = stuffed + 2 * uint64_t(d->restarts);
    d->bytes = span > markers ? span - markers : 0;
    const uint64_t blocks = uint64_t(h.blocks);
    if (d->bytes < jpgLeastScanBytes(blocks)) {
        // The page is sized by the header: a frame the data cannot fill is refused before
        // anything is taken for it.
        JPG_LOG_ERROR("Error!!Coded data too short: %u bytes for %u blocks\n", uint32_t(d->bytes), uint32_t(blocks));
        *fail = {SS_ILLEGALDATA, ERR_ILLEGALDATA};
        return false;
    }
    return true;
}
