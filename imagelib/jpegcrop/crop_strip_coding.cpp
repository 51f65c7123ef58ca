// This file reads the coding of a JFIF strip for the JPEG crop: its header is parsed by
// the codec's parser (closed by an EOI, so that no scan data is read), and what the
// decoder takes from the parsed job is laid out as bytes.
#include "imagelib/jpegcrop/crop_strip_coding.h"

#include "imagelib/jpeg/jpg_job.h"
#include "imagelib/jpeg/jpg_stream.h"

#include <cstddef>

namespace {

void putTable(std::vector<uint8_t>& out, const uint8_t* bytes, size_t n)
{
    out.push_back(bytes ? 1 : 0);
    if (bytes) out.insert(out.end(), bytes, bytes + n);
}

void putHuffman(std::vector<uint8_t>& out, const JPGHuffTable* t)
{
    putTable(out, t ? t->counts : nullptr, 16);
    if (t) out.insert(out.end(), t->values, t->values + t->count);
}

template <typename Table>
const Table* tableOf(Table* const (&tables)[4], int8_t slot)
{
    return slot >= 0 && slot < 4 ? tables[slot] : nullptr;
}

void layOut(const JPGJob& job, CropStripCoding* coding)
{
    std::vector<uint8_t>& d = coding->decoding;
    d = {uint8_t(job.nf), uint8_t(job.precision), uint8_t(job.width >> 8), uint8_t(job.width), uint8_t(job.adobe)};
    for (int c = 0; c < job.nf && c < 4; ++c) {
        d.push_back(uint8_t(job.h[c]));
        d.push_back(uint8_t(job.v[c]));
        const JPGQuantTable* q = tableOf(job.quant, job.quantSlot[c]);
        putTable(d, q ? q->values : nullptr, 64);
        putHuffman(d, tableOf(job.dc, job.dcSlot[c]));
        putHuffman(d, tableOf(job.ac, job.acSlot[c]));
    }
    coding->mcuHeight = job.mcuHeight;
    coding->restartInterval = job.restartInterval;
}

}  // namespace

int32_t readCropStripCoding(const uint8_t* p, uint32_t headerEnd, CropStripCoding* coding)
{
    *coding = CropStripCoding{};
    std::vector<uint8_t> header(p, p + headerEnd);
    header.push_back(0xFF);
    header.push_back(0xD9);
    JPGJob job{};
    jpgResetJpeg(&job);
    const int32_t r = jpgReadJFIFInfo(&job, header.data(), uint32_t(header.size()), 1);
    if (r == JPGMsg_Ok) layOut(job, coding);
    jpgResetJpeg(&job);
    return r;
}
