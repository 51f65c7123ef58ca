// The library's minimal TIFF writer for debug images: one little-endian directory of
// eleven entries, the two resolutions, the colour bits-per-sample triple, then the
// image as one uncompressed strip of tight rows (TIFF 6.0, baseline bilevel, grayscale
// and RGB full-colour images).
#include <cstdio>
#include <cstring>

#include "imagelib/services/logger.h"
#include "imagelib/services/result_codes.h"
#include "imagelib/services/tiff_header.h"
#include "pelvox/trusted_file.h"

namespace {

// Must equal the number of PutEntry calls in FillTiffHeader. The fixed offsets there rest on it
// too: the entries start at 10 and take 11 x 12 bytes, so they end at 142.
constexpr uint32_t kEntryCount = 11;

// Shifts place the low byte first whatever the host's own order, which keeps the file
// little-endian as its "II" mark says.
void Put16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void Put32(uint8_t* p, uint32_t v)
{
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

enum : uint16_t { kShort = 3, kLong = 4, kRational = 5 };

// Writes one 12-byte entry and moves p past it, so successive calls lay the directory out without
// gaps.
void PutEntry(uint8_t*& p, uint16_t tag, uint16_t type, uint32_t count, uint32_t value)
{
    Put16(p, tag);
    Put16(p + 2, type);
    Put32(p + 4, count);
    Put32(p + 8, 0);
    // A single short fills the first two bytes of the value field and the other two stay zero.
    // Everything else is stored as 32 bits: a long itself, or the offset of data too large for the
    // field.
    if (type == kShort && count == 1)
        Put16(p + 8, value);
    else
        Put32(p + 8, value);
    p += 12;
}

}  // namespace

uint64_t TiffImageWidth(uint64_t width, uint64_t bytesPerLine, int32_t bitsPerSample)
{
    // Example: 100 pixels of 24 bits need 300 bytes. With lines of 200 bytes the width becomes 200
    // x 8 / 24 = 66, rounded down so that no pixel is cut.
    uint64_t least = (width * uint64_t(bitsPerSample) + 7) / 8;
    return bytesPerLine < least ? bytesPerLine * 8 / uint64_t(bitsPerSample) : width;
}

void FillTiffHeader(uint8_t* header, const TiffHeaderFields& f)
{
    const bool colour = f.samplesPerPixel == 3;
    // Clearing first leaves bytes 162 to 167 zero in a header that is not colour, where nothing
    // else fills them.
    std::memset(header, 0, kTiffHeaderSize);
    header[0] = header[1] = 'I';
    Put16(header + 2, 42);
    Put32(header + 4, 8);
    Put16(header + 8, kEntryCount);
    uint8_t* e = header + 10;
    // Entries go in ascending tag order, as TIFF requires; a new one has to be put in its place by
    // number.
    PutEntry(e, 254, kLong, 1, 0);                                 // NewSubfileType
    PutEntry(e, 256, kLong, 1, f.width);                           // ImageWidth
    PutEntry(e, 257, kLong, 1, f.lines);                           // ImageLength
    // Three shorts need six bytes and do not fit the entry, so colour stores the offset 162, where
    // the triple is written below.
    PutEntry(e, 258, kShort, colour ? 3 : 1, colour ? 162 : uint32_t(f.bitsPerSample));
    PutEntry(e, 259, kShort, 1, f.compression);
    PutEntry(e, 262, kShort, 1, f.photometric);
    PutEntry(e, 273, kLong, 1, kTiffHeaderSize);                   // StripOffsets
    PutEntry(e, 277, kShort, 1, uint32_t(f.samplesPerPixel));
    PutEntry(e, 279, kLong, 1, f.stripBytes);                      // StripByteCounts
    // 146 and 154 are the offsets of the two resolutions, each eight bytes: the value, then the
    // denominator 1.
    PutEntry(e, 282, kRational, 1, 146);
    PutEntry(e, 283, kRational, 1, 154);
    // A next-directory offset of zero ends the chain: the file holds one image.
    Put32(header + 142, 0);
    Put32(header + 146, f.xRes);
    Put32(header + 150, 1);
    Put32(header + 154, f.yRes);
    Put32(header + 158, 1);
    if (colour) {
        Put16(header + 162, 8);
        Put16(header + 164, 8);
        Put16(header + 166, 8);
    }
}

// The order the compiler lays out words in for the machine the library is built for.
int IsBigEndianHost()
{
    return __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 1 : 0;
}

// The result reports whether the arguments were accepted. Failing to open or write the file is
// only logged and still gives SS_SUCCESS.
int64_t WriteTiff(const void* image, int32_t width, int32_t lines, int32_t bytesPerLine,
                  int32_t bitsPerSample, int32_t samplesPerPixel, uint32_t xRes,
                  uint32_t yRes, const char* path)
{
    if (!image || width <= 0 || lines <= 0 || bytesPerLine <= 0) return SS_BITSUNSUPPORTED;
    if ((samplesPerPixel != 1 && samplesPerPixel != 3) ||
        (bitsPerSample != 1 && bitsPerSample != 8 && bitsPerSample != 24))
        return SS_NOTSUPPORT;

    // A caller's stride narrower than the width shrinks the written width to the stride.
    uint64_t tiffWidth = TiffImageWidth(uint64_t(width), uint64_t(bytesPerLine), bitsPerSample);
    // Never more than bytesPerLine, because the width was shrunk to fit, so each row written stays
    // within its own stride. For the width of 66 above it is 198 bytes.
    uint64_t rowBytes = (tiffWidth * bitsPerSample + 7) / 8;
    uint64_t stripBytes = rowBytes * uint64_t(lines);
    // The width reaches 0 when a line is shorter than one pixel, such as 2 bytes at 24 bits. The
    // size limit keeps header and strip together within TIFF's 32-bit offsets.
    if (tiffWidth == 0 || stripBytes > 0xFFFFFFFFull - kTiffHeaderSize) return SS_BITSUNSUPPORTED;

    const bool colour = samplesPerPixel == 3;
    uint8_t header[kTiffHeaderSize];
    FillTiffHeader(header, {uint32_t(tiffWidth), uint32_t(lines), bitsPerSample, samplesPerPixel,
                            1, uint16_t(colour ? 2 : 1), uint32_t(stripBytes), xRes, yRes});

    FILE* file = path ? OpenTrustedStream(path, true) : nullptr;
    if (!file) {
        MDBG(kLogPlain, "", "", "[%s:%d] Save tiff file \"%s\" failed.\n", "tiff", __LINE__,
             path ? path : "");
        return SS_SUCCESS;
    }
    bool ok = std::fwrite(header, 1, kTiffHeaderSize, file) == kTiffHeaderSize;
    const uint8_t* row = static_cast<const uint8_t*>(image);
    // The source advances by its full stride while only rowBytes are written, which drops the
    // padding. The first short write stops the loop.
    for (int32_t y = 0; ok && y < lines; ++y, row += bytesPerLine)
        ok = std::fwrite(row, 1, rowBytes, file) == rowBytes;
    // Closing flushes buffered data, so a full disk may show only here. The file is closed after a
    // failed write as well.
    if (std::fclose(file) != 0) ok = false;
    if (!ok)
        MDBG(kLogPlain, "", "", "[%s:%d] Save tiff file \"%s\" failed.\n", "tiff", __LINE__, path);
    return SS_SUCCESS;
}

int64_t WriteTiff2(const void* image, int32_t width, int32_t lines, int32_t bytesPerLine,
                   int32_t bitsPerSample, int32_t samplesPerPixel, uint32_t xRes, uint32_t yRes,
                   const char* path)
{
    const int64_t result = WriteTiff(image, width, lines, bytesPerLine, bitsPerSample, samplesPerPixel,
                                     xRes, yRes, path);
    // Only refused arguments reach this message, since WriteTiff logs file errors itself and
    // returns SS_SUCCESS for them.
    if (result != SS_SUCCESS)
        MDBG(kLogPlain, "", "", "[%s:%d] Raw dump \"%s\" refused (%lld).\n", "tiff2", __LINE__,
             path ? path : "", static_cast<long long>(result));
    return result;
}
