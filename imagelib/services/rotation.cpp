// Quarter-turn rotation. 8- and 24-bit pixels move one by one; 1-bit images move in
// 8 x 8 bit blocks for the quarter turns and by bit-reversed bytes for the half turn.
#include "imagelib/services/rotation.h"

#include <cstring>

#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/result_codes.h"

namespace {

constexpr int64_t kQuarter = 11520;
constexpr int64_t kHalf = 23040;
constexpr int64_t kThreeQuarters = 34560;

struct Geometry {
    int64_t width, lines, bytesPerLine;
};

Geometry outputGeometry(int bits, const Geometry& in, int64_t angle)
{
    if (angle == 0 || angle == kHalf)
        return {bits == 1 ? in.bytesPerLine * 8 : in.width, in.lines, in.bytesPerLine};
    if (bits == 1)
        return {(in.lines / 8) * 8, in.bytesPerLine * 8, in.lines / 8};
    return {in.lines, in.width, in.lines * (bits / 8)};
}

uint8_t reverseBits(uint8_t b)
{
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

bool bitAt(const uint8_t* row, int64_t x) { return row[x >> 3] >> (7 - (x & 7)) & 1; }

void setBit(uint8_t* row, int64_t x) { row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7)); }

// dst is zero-filled.
void rotateBits(const uint8_t* src, uint8_t* dst, const Geometry& in, const Geometry& out,
                int64_t angle)
{
    const int64_t w = in.bytesPerLine * 8;  // padding bits take part
    if (angle == kHalf) {
        for (int64_t y = 0; y < in.lines; ++y) {
            const uint8_t* s = src + y * in.bytesPerLine;
            uint8_t* d = dst + (in.lines - 1 - y) * out.bytesPerLine;
            for (int64_t b = 0; b < in.bytesPerLine; ++b)
                d[in.bytesPerLine - 1 - b] = reverseBits(s[b]);
        }
        return;
    }
    const int64_t kept = (in.lines / 8) * 8;
    const int64_t firstLine = angle == kQuarter ? 0 : in.lines - kept;
    for (int64_t y = firstLine; y < firstLine + kept; ++y) {
        const uint8_t* s = src + y * in.bytesPerLine;
        for (int64_t x = 0; x < w; ++x) {
            if (!bitAt(s, x))
                continue;
            if (angle == kQuarter)
                setBit(dst + (w - 1 - x) * out.bytesPerLine, y);
            else
                setBit(dst + x * out.bytesPerLine, in.lines - 1 - y);
        }
    }
}

void rotatePixels(const uint8_t* src, uint8_t* dst, int bytes, const Geometry& in,
                  const Geometry& out, int64_t angle)
{
    for (int64_t y = 0; y < in.lines; ++y) {
        const uint8_t* s = src + y * in.bytesPerLine;
        for (int64_t x = 0; x < in.width; ++x) {
            int64_t col, row;
            if (angle == kQuarter) {
                col = y;
                row = in.width - 1 - x;
            } else if (angle == kHalf) {
                col = in.width - 1 - x;
                row = in.lines - 1 - y;
            } else {
                col = in.lines - 1 - y;
                row = x;
            }
            std::memcpy(dst + row * out.bytesPerLine + col * bytes, s + x * bytes,
                        static_cast<size_t>(bytes));
        }
    }
}

}  // namespace

int64_t RotateImage(const uint8_t* src, uint8_t** pOut, int32_t bitsPerPixel, int64_t width,
                    int64_t lines, int64_t bytesPerLine, int64_t* outBytesPerLine,
                    int64_t* outWidth, int64_t* outLines, int64_t angle)
{
    if (angle != 0 && angle != kQuarter && angle != kHalf && angle != kThreeQuarters)
        return 0;
    if (!src || !pOut || (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 24) ||
        width <= 0 || lines <= 0 || bytesPerLine < (width * bitsPerPixel + 7) / 8)
        return ERR_ILLEGALDATA;

    const Geometry in{width, lines, bytesPerLine};
    const Geometry out = outputGeometry(bitsPerPixel, in, angle);
    const uint64_t inSize = uint64_t(bytesPerLine) * uint64_t(lines);
    const uint64_t outSize = uint64_t(out.bytesPerLine) * uint64_t(out.lines);
    const bool inPlace = *pOut == src;

    if (!(inPlace && angle == 0)) {
        const uint8_t* from = src;
        uint8_t* work = nullptr;
        uint8_t* dst = nullptr;
        if (inPlace) {
            work = static_cast<uint8_t*>(AllocateMemory(nullptr, inSize, kAllocZeroFill));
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
        if (angle == 0)
            std::memcpy(dst, from, inSize);
        else if (bitsPerPixel == 1)
            rotateBits(from, dst, in, out, angle);
        else
            rotatePixels(from, dst, bitsPerPixel / 8, in, out, angle);
        FreeMemory(work);
    }
    if (outBytesPerLine)
        *outBytesPerLine = out.bytesPerLine;
    if (outWidth)
        *outWidth = angle == 0 ? width : out.width;
    if (outLines)
        *outLines = out.lines;
    return 0;
}
