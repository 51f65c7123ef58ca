// The crop exports called as a caller calls them: a strip with or without asking for
// output, through either export, and the page's lines as the caller reads them back
// (raster as handed out, JFIF streams decoded by the library).
#pragma once

#include "tests/imagelib/jpegcrop/crop_test_support.h"

#include "imagelib/services/result_codes.h"
#include "veltro/jpeg_crop_exports.h"

#include <string>
#include <vector>

namespace croptest {

enum class Family { kCrop, kCropCont };

inline const char* NameOf(Family f) { return f == Family::kCrop ? "JpegCropEx" : "JpegCropContEx"; }

struct ExportAnswer {
    int64_t msg = 0, status = 0, lines = 0;
    uint64_t size = 0;
    jpegtest::LibraryBuffer data;
};

// One call with `src` (a JFIF stream of jfifSize bytes when the record's ScanMode says
// so, else raster rows of the record's Line and BytesPerLine), asking for output when
// withDes.
inline ExportAnswer Call(Family f, const void* src, uint64_t jfifSize, bool withDes, NIDATA& ni)
{
    ExportAnswer a;
    void* out = nullptr;
    void** des = withDes ? &out : nullptr;
    a.msg = f == Family::kCrop
                ? JpegCropEx(src, des, &ni, nullptr, &a.size, &a.status, jfifSize, &a.lines)
                : JpegCropContEx(src, des, &ni, nullptr, &a.size, &a.status, jfifSize, nullptr, 0, 0, &a.lines);
    a.data.reset(static_cast<uint8_t*>(out));
    return a;
}

inline ExportAnswer Call(Family f, const Bytes* strip, bool withDes, NIDATA& ni)
{
    const uint64_t size = strip && (ni.InImage.ScanMode & kModeJpegFlag) ? strip->size() : 0;
    return Call(f, strip ? strip->data() : nullptr, size, withDes, ni);
}

// Asks for the page, part after part (the asking call may bring the page's last strip),
// and hands each part's rows to visit(rows, lines, width) as the caller reads them:
// raster as handed out, a JFIF stream as the library decodes it (the stream to
// stream(bytes) first). The answer of the last call.
template <typename Visit, typename Stream>
ExportAnswer ReadPage(Family f, NIDATA& ni, bool jfifOut, const Bytes* last, Visit visit, Stream stream)
{
    ExportAnswer a;
    for (int k = 0; k < 64; ++k) {
        a = Call(f, k == 0 ? last : nullptr, true, ni);
        if (a.msg != 0) return a;
        if (jfifOut) {
            const Bytes s(a.data.get(), a.data.get() + a.size);
            stream(s);
            uint8_t id = 0, *rows = nullptr;
            int64_t bits = 0, w = 0, h = 0, bpl = 0, xr = 0, yr = 0, status = 0;
            if (jpgDecoder(&id, s.data(), &rows, s.size(), 0, 0, 1, &bits, &w, &h, &bpl, &xr, &yr, &status) == 0) {
                const jpegtest::LibraryBuffer owner(rows);
                visit(rows, int(h), int(w));
            } else {
                ADD_FAILURE() << "a JFIF part the library does not decode";
            }
        } else {
            visit(a.data.get(), int(a.lines), int(ni.OutImage.ImageWidth));
        }
        if (a.status != ERR_MORESTRIPS) break;
    }
    return a;
}

// The page's lines as the caller reads them, every part's rows one after the other.
struct AskedPage {
    int64_t msg = 0, status = 0;
    int lines = 0;
    Bytes pixels;
    std::vector<Bytes> streams;
};

inline AskedPage AskPage(Family f, NIDATA& ni, bool jfifOut, int channels, const Bytes* last = nullptr)
{
    AskedPage p;
    const ExportAnswer a = ReadPage(
        f, ni, jfifOut, last,
        [&](const uint8_t* rows, int lines, int width) {
            p.lines += lines;
            p.pixels.insert(p.pixels.end(), rows, rows + size_t(lines) * size_t(width) * size_t(channels));
        },
        [&](const Bytes& s) { p.streams.push_back(s); });
    p.msg = a.msg, p.status = a.status;
    return p;
}

}  // namespace croptest
