// TIFF reading (see tiff_reader.h). Every offset and count in the file is checked
// against the file's size: a damaged or hostile file gives -1, never a read outside it.
#include "imagelib/services/tiff_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"
#include "pelvox/kept_descriptor.h"

namespace {

// Appends the file to *pBytes. After a read error the bytes read so far stay there, so the content
// counts only when the result is true.
bool ReadWholeFile(const char* path, std::vector<uint8_t>* pBytes)
{
    const int fd = OpenKept(path, O_RDONLY);
    if (fd < 0)
        return false;
    uint8_t block[65536];
    ssize_t n;
    // A read interrupted by a signal is tried again. Any other error ends the loop with n below 0
    // and the end of the file ends it with n at 0, which is what the final return tells apart.
    while ((n = read(fd, block, sizeof block)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            pBytes->insert(pBytes->end(), block, block + n);
    close(fd);
    return n == 0;
}

constexpr uint16_t kTagWidth = 256;
constexpr uint16_t kTagLength = 257;
constexpr uint16_t kTagBitsPerSample = 258;
constexpr uint16_t kTagCompression = 259;
constexpr uint16_t kTagStripOffsets = 273;
constexpr uint16_t kTagXResolution = 282;
constexpr uint16_t kTagYResolution = 283;
constexpr uint16_t kTypeShort = 3;
constexpr uint64_t kMaxRasterBytes = uint64_t{1} << 32;

// Holds the whole file in memory with its byte order. ReadOrder must succeed before any number is
// read, because U16, U32 and Value follow big_. Those three check no bounds: the caller first
// proves the range with Has.
class TiffFile {
public:
    explicit TiffFile(std::vector<uint8_t> bytes) : b_(std::move(bytes)) {}

    // The offset is compared first, so the subtraction cannot wrap; adding offset and size instead
    // could overflow and let a huge size through.
    bool Has(uint64_t offset, uint64_t size) const { return offset <= b_.size() && size <= b_.size() - offset; }

    // False for a byte order other than "II" or "MM".
    bool ReadOrder()
    {
        // Eight bytes cover the order mark and the directory offset at byte 4, which
        // ReadFirstImage then reads without another check.
        if (!Has(0, 8))
            return false;
        if (b_[0] == 'I' && b_[1] == 'I')
            big_ = false;
        else if (b_[0] == 'M' && b_[1] == 'M')
            big_ = true;
        else
            return false;
        return true;
    }

    uint16_t U16(uint64_t at) const
    {
        return big_ ? uint16_t(b_[at] << 8 | b_[at + 1]) : uint16_t(b_[at + 1] << 8 | b_[at]);
    }
    uint32_t U32(uint64_t at) const
    {
        return big_ ? uint32_t(U16(at)) << 16 | U16(at + 2) : uint32_t(U16(at + 2)) << 16 | U16(at);
    }
    // A value of a directory entry: a short sits in the first half of the field.
    uint32_t Value(uint64_t entry) const
    {
        // Reading a short as a long would go wrong in an "MM" file: 7 is stored as 00 07 00 00,
        // which U32 gives as 458752.
        return U16(entry + 2) == kTypeShort ? U16(entry + 8) : U32(entry + 8);
    }
    // Element i of an entry's array of shorts or longs, 0 when it lies outside the file.
    uint32_t Element(uint64_t entry, uint32_t i) const
    {
        const uint32_t count = U32(entry + 4);
        const uint64_t size = U16(entry + 2) == kTypeShort ? 2 : 4;
        // Arrays of up to four bytes sit in the entry itself, longer ones at the offset it holds.
        // Two shorts fit; the three of an RGB image take six bytes and are looked up elsewhere in
        // the file.
        if (count * size <= 4)
            return i == 0 ? Value(entry) : (size == 2 ? U16(entry + 8 + 2 * i) : 0);
        // The sum is made in 64 bits, so an offset near the top of 32 bits cannot wrap back into
        // the file before Has sees it.
        const uint64_t at = U32(entry + 8) + uint64_t{i} * size;
        if (!Has(at, size))
            return 0;
        return size == 2 ? U16(at) : U32(at);
    }
    // numerator / denominator of a rational at the entry's offset; 0 when it cannot be read.
    uint32_t Rational(uint64_t entry) const
    {
        const uint64_t at = U32(entry + 8);
        if (!Has(at, 8) || U32(at + 4) == 0)
            return 0;
        // Whole-number division drops the fraction: 5999 / 20 gives 299.
        return U32(at) / U32(at + 4);
    }

    const uint8_t* Data() const { return b_.data(); }
    uint64_t Size() const { return b_.size(); }

private:
    std::vector<uint8_t> b_;
    bool big_ = false;
};

bool UncompressedCode(uint32_t compression)
{
    if (compression == 1)
        return true;
    MDBG(kLogExport, "", "", "[%s:%d] %s Not support compression format.\n", VELTRO_HERE);
    return false;
}

// Walks the first directory once to collect the fields, then checks them together, since entries
// are taken in whatever order they come. Each failure returns before *record or *raster is
// written.
int64_t ReadFirstImage(const char* path, NIDATA* record, uint8_t** raster)
{
    if (!path || !record || !raster)
        return -1;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, &bytes))
        return -1;
    TiffFile f(std::move(bytes));
    if (!f.ReadOrder())
        return -1;
    const uint64_t dir = f.U32(4);
    if (!f.Has(dir, 2))
        return -1;
    const uint16_t entries = f.U16(dir);
    // This one check covers all 12-byte entries, so the loop may read any field of an entry
    // directly. Data that an entry points to is checked separately in Element and Rational.
    if (!f.Has(dir + 2, uint64_t{entries} * 12))
        return -1;
    // Width and lines start at 0, so a file without them is refused below. An absent BitsPerSample
    // entry leaves one sample of one bit.
    uint32_t width = 0, lines = 0, samples = 1, bits = 1, strip = 0, xRes = 0, yRes = 0;
    for (uint16_t i = 0; i < entries; ++i) {
        const uint64_t e = dir + 2 + uint64_t{i} * 12;
        switch (f.U16(e)) {
        case kTagWidth: width = f.Value(e); break;
        case kTagLength: lines = f.Value(e); break;
        case kTagBitsPerSample:
            // The sample count is taken from the number of BitsPerSample values, and bits becomes
            // their sum: 8, 8, 8 gives 3 samples and 24 bits per pixel. At most four values are
            // summed; a larger count is refused after the loop.
            samples = f.U32(e + 4);
            bits = 0;
            for (uint32_t s = 0; s < samples && s < 4; ++s)
                bits += f.Element(e, s);
            break;
        case kTagCompression:
            if (!UncompressedCode(f.Value(e)))
                return -1;
            break;
        case kTagStripOffsets: strip = f.Element(e, 0); break;
        case kTagXResolution: xRes = f.Rational(e); break;
        case kTagYResolution: yRes = f.Rational(e); break;
        default: break;
        }
    }
    // Rows are rounded up to whole bytes: 10 pixels of 1 bit take 17 / 8 = 2 bytes, 101 pixels of
    // 24 bits take 303.
    const uint64_t bytesPerLine = (uint64_t{bits} * width + 7) / 8;
    // The limits on bits and samples also let both fit the one-byte fields of the record.
    if (width <= 1 || lines == 0 || bits == 0 || bits > 32 || samples == 0 || samples > 4 ||
        bytesPerLine * lines > kMaxRasterBytes)
        return -1;
    const uint64_t size = bytesPerLine * lines;
    auto* block = static_cast<uint8_t*>(AllocateMemory(nullptr, size, kAllocZeroFill));
    if (!block)
        return -1;
    // The test keeps the subtraction from wrapping. When the file ends before the raster is full,
    // the remaining bytes stay zero from the allocation.
    if (strip < f.Size())
        std::memcpy(block, f.Data() + strip, std::min<uint64_t>(size, f.Size() - strip));
    NIInImage& r = record->InImage;
    r.Pixel = width;
    r.Line = lines;
    r.SamplePerPixel = static_cast<uint8_t>(samples);
    r.BitsPerPixel = static_cast<uint8_t>(bits);
    // The resolutions are cut to 16 bits, so a value above 65535 loses its upper part.
    r.XRes = static_cast<uint16_t>(xRes);
    r.YRes = static_cast<uint16_t>(yRes);
    r.ScanMode = samples > 1 ? 4 : bits == 1 ? 1 : 2;
    r.BytesPerLine = static_cast<uint32_t>(bytesPerLine);
    *raster = block;
    return 0;
}

}  // namespace

int64_t ReadTiff(const char* path, NIDATA* record, uint8_t** raster)
{
    return ReadFirstImage(path, record, raster);
}

// Both names run ReadFirstImage, so a change there reaches the callers of either.
int64_t ReadTiff2(const char* path, NIDATA* record, uint8_t** raster)
{
    return ReadFirstImage(path, record, raster);
}
