// Quarter-turn rotation, pixel for pixel at every depth. 8- and 24-bit pixels move one by
// one, 1-bit pixels bit by bit; a half turn of 1-bit rows that end on a byte moves
// bit-reversed bytes, which is the same turn.
#include "imagelib/services/rotation.h"

#include <cstring>

#include "imagelib/services/allocator.h"
#include "imagelib/services/bw_row_padding.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/result_codes.h"

namespace {

constexpr int64_t kQuarter = 11520;
constexpr int64_t kHalf = 23040;
constexpr int64_t kThreeQuarters = 34560;

struct Geometry {
    int64_t width, lines, bytesPerLine;
};

int64_t tightRow(int64_t width, int bits) { return (width * bits + 7) / 8; }

// The turned page in tight rows: a quarter turn swaps width and lines.
Geometry outputGeometry(int bits, const Geometry& in, int64_t angle)
{
    if (angle == kQuarter || angle == kThreeQuarters) return {in.lines, in.width, tightRow(in.lines, bits)};
    return {in.width, in.lines, tightRow(in.width, bits)};
}

// Where pixel (x, y) of the page goes in the turned page.
struct Target {
    int64_t column, row;
};

Target turned(const Geometry& in, int64_t x, int64_t y, int64_t angle)
{
    switch (angle) {
    case kQuarter: return {y, in.width - 1 - x};
    case kHalf: return {in.width - 1 - x, in.lines - 1 - y};
    case kThreeQuarters: return {in.lines - 1 - y, x};
    default: return {x, y};
    }
}

uint8_t reverseBits(uint8_t b)
{
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

void setBit(uint8_t* row, int64_t x) { row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7)); }

// dst is zero-filled: only set pixels move; then the spare bits of each output row are
// whitened, as every 1-bit row's are.
void rotateBits(const uint8_t* src, uint8_t* dst, const Geometry& in, const Geometry& out, int64_t angle)
{
    const int64_t rowBytes = tightRow(in.width, 1);
    if (angle == kHalf && in.width % 8 == 0) {
        for (int64_t y = 0; y < in.lines; ++y) {
            const uint8_t* s = src + y * in.bytesPerLine;
            uint8_t* d = dst + (in.lines - 1 - y) * out.bytesPerLine;
            for (int64_t b = 0; b < rowBytes; ++b) d[rowBytes - 1 - b] = reverseBits(s[b]);
        }
        return;
    }
    for (int64_t y = 0; y < in.lines; ++y) {
        const uint8_t* s = src + y * in.bytesPerLine;
        for (int64_t b = 0; b < rowBytes; ++b) {
            if (!s[b]) continue;
            // The bits past the row's last pixel are no pixels.
            const int64_t end = b * 8 + 8 < in.width ? b * 8 + 8 : in.width;
            for (int64_t x = b * 8; x < end; ++x) {
                if (!(s[b] & (0x80 >> (x & 7)))) continue;
                const Target t = turned(in, x, y, angle);
                setBit(dst + t.row * out.bytesPerLine, t.column);
            }
        }
    }
    for (int64_t r = 0; r < out.lines; ++r)
        WhitenBitsPastWidth(dst + r * out.bytesPerLine, uint64_t(out.width), uint64_t(out.bytesPerLine));
}

void rotatePixels(const uint8_t* src, uint8_t* dst, int bytes, const Geometry& in, const Geometry& out,
                  int64_t angle)
{
    for (int64_t y = 0; y < in.lines; ++y) {
        const uint8_t* s = src + y * in.bytesPerLine;
        for (int64_t x = 0; x < in.width; ++x, s += bytes) {
            const Target t = turned(in, x, y, angle);
            uint8_t* d = dst + t.row * out.bytesPerLine + t.column * bytes;
            for (int b = 0; b < bytes; ++b) d[b] = s[b];
        }
    }
}

}  // namespace

int64_t RotateImage(const uint8_t* src, uint8_t** pOut, int32_t bitsPerPixel, int64_t width,
                    int64_t lines, int64_t bytesPerLine, int64_t* outBytesPerLine,
                    int64_t* outWidth, int64_t* outLines, int64_t angle)
{
    if (angle != 0 && angle != kQuarter && angle != kHalf && angle != kThreeQuarters)
        return ERR_ILLEGALDATA;
    if (!src || !pOut || (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 24) ||
        width <= 0 || lines <= 0 || bytesPerLine < tightRow(width, bitsPerPixel))
        return ERR_ILLEGALDATA;

    const Geometry in{width, lines, bytesPerLine};
    const bool inPlace = *pOut == src;
    // The page in place and upright is already the answer, at its own stride.
    const Geometry out = inPlace && angle == 0 ? in : outputGeometry(bitsPerPixel, in, angle);
    const uint64_t inSize = uint64_t(bytesPerLine) * uint64_t(lines);
    const uint64_t outSize = uint64_t(out.bytesPerLine) * uint64_t(out.lines);
    // A 1-bit quarter turn can take more bytes than the page's rows hold.
    if (inPlace && outSize > inSize) return ERR_ILLEGALDATA;

    if (!(inPlace && angle == 0)) {
        const uint8_t* from = src;
        uint8_t* work = nullptr;
        uint8_t* dst = nullptr;
        if (inPlace) {
            work = static_cast<uint8_t*>(AllocateMemory(nullptr, inSize, 0));
            if (!work) {
                MDBG(kLogPlain, "", "", "[%s:%d] Allocate %d bytes memory fail!\n",
                     VeltroSourceName(__FILE__), __LINE__, static_cast<int>(inSize));
                return ERR_LOWMEMORY;
            }
            std::memcpy(work, src, inSize);
            from = work;
            dst = *pOut;
            std::memset(dst, 0, outSize);
        } else {
            dst = static_cast<uint8_t*>(AllocateMemory(*pOut, outSize ? outSize : 1, kAllocZeroFill));
            if (!dst) {
                MDBG(kLogPlain, "", "", "[%s:%d] Allocate %d bytes memory fail!\n",
                     VeltroSourceName(__FILE__), __LINE__, static_cast<int>(outSize));
                return ERR_LOWMEMORY;
            }
            *pOut = dst;
        }
        if (bitsPerPixel == 1)
            rotateBits(from, dst, in, out, angle);
        else
            rotatePixels(from, dst, bitsPerPixel / 8, in, out, angle);
        FreeMemory(work);
    }
    if (outBytesPerLine)
        *outBytesPerLine = out.bytesPerLine;
    if (outWidth)
        *outWidth = out.width;
    if (outLines)
        *outLines = out.lines;
    return 0;
}
