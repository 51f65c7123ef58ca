// libFuzzer target of the encoder: a small header of the input picks the geometry,
// depth, channel order, quality byte, stride, strip height, densities and Exif texts;
// the rest fills the raster, allocated to its exact size so that a one-byte over-read
// is seen by the address sanitizer. A stream the encoder accepts must come back from
// our decoder and from libjpeg-turbo at its size without damage, encode the same in
// strips, and carry the Exif texts through a round trip; parameters it refuses must
// leave no stream.
#include "imagelib/services/allocator.h"
#include "imagelib/jpeg/jpg_interface.h"
#include "imagelib/jpeg/jpg_jobs.h"
#include "tests/imagelib/jpeg/fuzz/libjpeg_reference.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

void require(bool condition, const char* what)
{
    if (condition) return;
    std::fprintf(stderr, "encoder fuzz: %s\n", what);
    std::abort();
}

struct Params {
    int64_t width, height, bits, seq, quality, compact, stride, stripLines, xRes, yRes;
    size_t softwareLength, artistLength;
};

Params paramsOf(const uint8_t* h)
{
    Params p;
    p.width = 1 + (h[0] | h[1] << 8) % 700;
    p.height = 1 + h[2] % 100;
    if (p.width * p.height > (1 << 14)) p.height = std::max<int64_t>(1, (1 << 14) / p.width);
    p.bits = h[3] % 3 == 0 ? 8 : h[3] % 3 == 1 ? 24 : 32;
    p.seq = h[4] % 8;
    p.quality = h[5] & 0x7F;
    p.compact = h[5] >> 7;
    const int64_t least = p.width * p.bits / 8;
    p.stride = (h[6] & 0x80) ? least - 1 : least + (h[6] & 15);
    p.stripLines = h[7] % 5 == 0 ? 0 : 16 * (h[7] % 5);
    p.xRes = h[8] * 4;
    p.yRes = h[9] * 4;
    p.softwareLength = std::min<size_t>(256, size_t(h[10]) * 2);
    p.artistLength = std::min<size_t>(256, size_t(h[11]) * 2);
    return p;
}

constexpr size_t kHeader = 12;

bool accepted(const Params& p)
{
    const bool fourthByte = p.seq == 2 || p.seq == 4 || p.seq == 5;
    return p.seq <= 5 && (p.quality >> 4) <= 3 && p.stride >= p.width * p.bits / 8 && !(p.bits == 24 && fourthByte);
}

// The same raster through the job layer in strips of `lines` lines.
std::vector<uint8_t> encodeInStrips(const Params& p, const uint8_t* raster)
{
    static const int32_t kSampling[4] = {0x20, 0x10, 0x30, 0x20};
    int32_t id = 0;
    require(KZJPGJpegEncoder(&id, int32_t(p.compact), kSampling[p.quality >> 4], 20 + (78 * int32_t(p.quality & 15)) / 15,
                             int32_t(p.bits), int32_t(p.seq), int32_t(p.width), int32_t(p.height), int32_t(p.xRes),
                             int32_t(p.yRes)) == 1,
            "strip job refused");
    uint32_t size = 0;
    for (int64_t y = 0; y < p.height; y += p.stripLines)
        require(KZJPGWriteStrip(&id, raster + y * p.stride, int32_t(y), int32_t(std::min(p.stripLines, p.height - y)),
                                int32_t(p.stride), &size) == 1,
                "strip refused");
    std::vector<uint8_t> out(size);
    require(KZJPGReadJFIF(&id, out.data(), out.size()) == 1, "strip stream not handed out");
    KZJPGResetJpeg(&id);
    return out;
}

void checkOurDecoder(const Params& p, const uint8_t* stream, uint64_t size, std::vector<uint8_t>& pixels)
{
    uint8_t id = 0;
    uint8_t* raster = nullptr;
    int64_t bits, width, height, bpl, xr, yr, status;
    // Order 1 asks for R, G, B: the layout libjpeg gives.
    const int64_t msg = jpgDecoder(&id, stream, &raster, size, 0, 0, 1, &bits, &width, &height, &bpl, &xr, &yr, &status);
    require(msg == 0 && status == 0, "own stream does not decode cleanly");
    require(width == p.width && height == p.height, "decoded size differs");
    require(bits == (p.bits == 8 ? 8 : 24), "decoded depth differs");
    const bool untransformed = p.bits == 24 && p.seq == 0;  // APP14, no densities
    require(untransformed ? xr == 0 && yr == 0 : xr == p.xRes && yr == p.yRes, "densities differ");
    pixels.assign(raster, raster + bpl * height);
    FreeMemory(raster);
}

void checkLibjpeg(const Params& p, const uint8_t* stream, uint64_t size, const std::vector<uint8_t>* ours)
{
    const fuzzref::Decoded ref = fuzzref::decodeWithLibjpeg(stream, size);
    require(ref.ok && ref.warnings == 0, "libjpeg-turbo finds the stream damaged");
    require(ref.width == p.width && ref.height == p.height, "libjpeg-turbo reads another size");
    require(ref.components == (p.bits == 8 ? 1 : 3), "libjpeg-turbo reads other components");
    // Samples without colour conversion (gray, untransformed RGB) go through the same fast
    // IDCT on both sides. Far out of range libjpeg's range table wraps where ours clamps,
    // so samples that ours clamped to 0 or 255 are not compared.
    if (!ours || (p.bits != 8 && !(p.bits == 24 && p.seq == 0))) return;
    for (size_t i = 0; i < ref.pixels.size(); ++i)
        require((*ours)[i] == 0 || (*ours)[i] == 255 || std::abs(int(ref.pixels[i]) - int((*ours)[i])) <= 1,
                "libjpeg-turbo decodes other samples");
}

void fillText(char* field, const uint8_t* from, size_t available, size_t length)
{
    std::memset(field, 0, 256);
    for (size_t i = 0; i < length; ++i) field[i] = char(0x20 + (available ? from[i % available] % 95 : 1));
}

void checkExifRoundTrip(const Params& p, uint8_t* stream, uint64_t size, const uint8_t* text, size_t textBytes)
{
    EXIFInfo info;
    fillText(info.Software, text, textBytes, p.softwareLength);
    fillText(info.Artist, text + textBytes / 2, textBytes - textBytes / 2, p.artistLength);
    // In place: the encoder left 4,000,000 spare bytes behind the stream it allocated.
    uint8_t* dst = stream;
    uint64_t exifSize = 0;
    int64_t status = 0;
    require(jpgWriteEXIFImageInfo(stream, size, &dst, &exifSize, &info, &status) == 0 && dst == stream,
            "Exif segment not written");
    require(exifSize > size, "Exif stream not longer");
    EXIFInfo back;
    require(jpgReadEXIFImageInfo(stream, exifSize, &back, &status) == 0, "Exif segment not read");
    require(std::memcmp(back.Software, info.Software, 256) == 0 && std::memcmp(back.Artist, info.Artist, 256) == 0,
            "Exif texts differ");
    std::vector<uint8_t> pixels;
    checkOurDecoder(p, stream, exifSize, pixels);
    checkLibjpeg(p, stream, exifSize, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t header[kHeader] = {};
    std::memcpy(header, data, std::min(size, kHeader));
    const Params p = paramsOf(header);
    const uint8_t* body = data + std::min(size, kHeader);
    const size_t bodySize = size - std::min(size, kHeader);

    const size_t least = size_t(p.width * p.bits / 8);
    const size_t rasterSize = size_t(std::max<int64_t>(p.stride, 0)) * size_t(p.height - 1) + least;
    std::unique_ptr<uint8_t[]> raster(new uint8_t[rasterSize]);
    for (size_t i = 0; i < rasterSize; ++i) raster[i] = bodySize ? body[i % bodySize] : uint8_t(i * 7);

    uint8_t* stream = nullptr;
    uint64_t streamSize = 0;
    int64_t status = 0;
    const int64_t msg = jpgEncoder(raster.get(), &stream, p.compact, p.quality, p.bits, p.seq,
                                   p.width, p.height, p.stride, p.xRes, p.yRes, &streamSize, &status);
    if (!accepted(p)) {
        require(msg < 0 && status != 0 && streamSize == 0 && !stream, "bad parameters accepted");
        return 0;
    }
    require(msg == 0 && status == 0 && streamSize > 0 && stream, "good parameters refused");

    std::vector<uint8_t> ours;
    checkOurDecoder(p, stream, streamSize, ours);
    checkLibjpeg(p, stream, streamSize, &ours);
    if (p.stripLines > 0) {
        const std::vector<uint8_t> strips = encodeInStrips(p, raster.get());
        require(strips.size() == streamSize && std::memcmp(strips.data(), stream, streamSize) == 0,
                "strips encode another stream");
    }
    checkExifRoundTrip(p, stream, streamSize, body, bodySize);
    FreeMemory(stream);
    return 0;
}
