// Helpers of the JPEG crop tests: strips of a synthetic page encoded by the library's
// codec, whole decodes, and parameter records for JFIF and raster pages.
#pragma once

#include "veltro/nidata.h"
#include "imagelib/jpegcrop/crop_jobs.h"
#include "imagelib/jpegcrop/crop_mode.h"
#include "imagelib/jpeg/jpg_interface.h"
#include "tests/imagelib/jpegcrop/crop_engine_standin.h"
#include "tests/imagelib/jpeg/jpeg_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace croptest {

using jpegtest::Bytes;
using jpegtest::Image;

// Lines [y0, y0 + lines) of the picture as one JFIF stream (the encoder's quality byte).
inline Bytes encodeLines(const Image& img, int y0, int lines, int dpi = 200, int64_t quality = 0x0A)
{
    const int64_t bits = img.channels * 8;
    const int64_t stride = int64_t(img.width) * img.channels;
    uint8_t* out = nullptr;
    uint64_t size = 0;
    int64_t status = 0;
    jpgEncoder(img.pixels.data() + y0 * stride, &out, 0, quality, bits, img.channels == 1 ? 0 : 1, img.width, lines,
               stride, dpi, dpi, &size, &status);
    Bytes stream(out, out + size);
    FreeMemory(out);
    return stream;
}

// A whole decode with the library's codec; an empty image on failure.
inline Image decode(const uint8_t* data, uint64_t size)
{
    uint8_t id = 0, *out = nullptr;
    int64_t bits = 0, w = 0, h = 0, bpl = 0, xr = 0, yr = 0, status = 0;
    if (jpgDecoder(&id, data, &out, size, 0, 0, 1, &bits, &w, &h, &bpl, &xr, &yr, &status) != 0) return {};
    Image img{int(w), int(h), int(bits / 8), Bytes(out, out + size_t(bpl * h))};
    FreeMemory(out);
    return img;
}
inline Image decode(const Bytes& s) { return decode(s.data(), s.size()); }

// The SOF0 frame height of a stream.
inline int frameHeight(const Bytes& s)
{
    for (size_t i = 0; i + 7 < s.size(); ++i)
        if (s[i] == 0xFF && s[i + 1] == 0xC0) return (s[i + 5] << 8) | s[i + 6];
    return -1;
}

inline bool hasMarker(const Bytes& s, uint8_t marker)
{
    for (size_t i = 0; i + 1 < s.size(); ++i)
        if (s[i] == 0xFF && s[i + 1] == marker) return true;
    return false;
}

// A feeder front page record: JFIF strips in, raster or JFIF (quality byte) out.
inline NIDATA pageRecord(int bits, bool jfifIn, int width = 0, int lines = 0, int dpi = 200)
{
    NIDATA ni{};
    ni.InImage.ScanType = 1;
    ni.InImage.CurPages = 1;
    ni.InImage.BitsPerPixel = uint8_t(bits);
    ni.InImage.SamplePerPixel = uint8_t(bits / 8);
    ni.InImage.ScanMode = uint8_t((bits == 8 ? kModeGray : bits == 32 ? kModeRGBPad : kModeRGB) |
                                  (jfifIn ? kModeJpegFlag : 0));
    ni.InImage.Pixel = uint32_t(width);
    ni.InImage.Line = uint32_t(lines);
    ni.InImage.BytesPerLine = uint32_t(width * bits / 8);
    ni.InImage.XRes = ni.InImage.YRes = uint16_t(dpi);
    ni.OutImage.OutMode = uint16_t(bits == 8 ? kModeGray : kModeRGB);
    return ni;
}

inline void askJfifOut(NIDATA& ni, uint8_t quality = 0x0A)
{
    ni.OutImage.Gray.Compression = ni.OutImage.Color.Compression = 2;
    ni.OutImage.Gray.JPEGQuality = ni.OutImage.Color.JPEGQuality = quality;
}

// Every test starts with no crop job and a pass-through engine.
class CropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        jpgKZSetDriverCropMode(false);
        jpgKZReset(nullptr, 1);
        cropstandin::reset();
    }
    void TearDown() override
    {
        jpgKZSetDriverCropMode(false);
        jpgKZReset(nullptr, 1);
    }
};

}  // namespace croptest
