// The masked 3 x 3 operations. Dilation and erosion keep a ring of three rows of
// horizontal results, so a row is written only after the row below it was read and the
// destination may be the source.
#include "imagelib/cleanup/gray_morphology.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "imagelib/cleanup/cleanup_log.h"
#include "imagelib/services/call_scope.h"

namespace {

// Changes or marks the pixels of 8-bit images whose mask byte is set and leaves the other
// destination pixels as they were. Each public operation gets its mask through MaskRows, so a call
// without a mask runs the same loops over a row of ones. Dilation and erosion share
// MorphologyPasses and differ in the pick function and its neutral value; closing and opening
// chain the two through Composed. Edge marking and subtraction have loops of their own and need no
// ring. Arguments are checked before MaskRows::Init, which relies on a positive width.
constexpr uint32_t kLogMorphology = 0x80000007;
constexpr uint32_t kLogEdge = 0x80000005;

// The source line in the message is the one in this helper, so routine is what identifies the
// failing call. The size is cut to 32 bits to match %u.
void LogNoMemory(const char* routine, uint64_t size)
{
    MDBG(kLogExport, "", "", "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n",
         VeltroSourceName(__FILE__), __LINE__, routine, static_cast<unsigned>(size));
}

// The mask rows: the caller's, or one row of ones used for every row.
class MaskRows {
public:
    // A null mask or a step of zero or less selects the row of ones. A caller's mask is taken
    // without a look at its width, so Holds has to be asked afterwards. The width must already be
    // known to be positive: a negative one turns into a huge size_t, for which the vector throws
    // length_error, and the handler below does not catch that.
    bool Init(const uint8_t* mask, int maskBytesPerLine, int width, const char* routine)
    {
        if (mask && maskBytesPerLine > 0) {
            base_ = mask;
            bytesPerLine_ = maskBytesPerLine;
            return true;
        }
        try {
            ones_.assign(size_t(width), 1);
        } catch (const std::bad_alloc&) {
            NoteFailedAllocation();  // the call answers out of memory if it gives up
            LogNoMemory(routine, uint64_t(width));
            return false;
        }
        base_ = ones_.data();
        // A step of zero makes Row return the same row for any y, so one row of ones serves the
        // whole image.
        bytesPerLine_ = 0;
        return true;
    }
    const uint8_t* Row(int y) const { return base_ + int64_t(y) * bytesPerLine_; }
    // A caller's mask must hold the width in each row.
    bool Holds(int width) const { return bytesPerLine_ == 0 || bytesPerLine_ >= width; }

private:
    // Points either into the caller's mask or into ones_. A copy of an object using ones_ would
    // still point at the first object's row, so keep MaskRows in place after Init.
    const uint8_t* base_ = nullptr;
    int bytesPerLine_ = 0;
    std::vector<uint8_t> ones_;
};

const uint8_t* RowOf(const uint8_t* image, int bytesPerLine, int y) { return image + int64_t(y) * bytesPerLine; }
uint8_t* RowOf(uint8_t* image, int bytesPerLine, int y) { return image + int64_t(y) * bytesPerLine; }

// Horizontal step: max (min) of the pixel and its masked neighbours; `clear` where the
// pixel's own mask byte is clear.
template <class Pick>
void HorizontalPass(const uint8_t* src, const uint8_t* mask, int width, uint8_t clear, Pick pick, uint8_t* out)
{
    // For a row 10, 50, 20 with a full mask, the maximum gives 50, 50, 50; with mask 1, 0, 1 and
    // clear 0 it gives 10, 0, 20. Since a masked-out pixel yields clear, the vertical step also
    // loses the diagonal neighbours on either side of it. The ends of the row simply have one
    // neighbour fewer.
    for (int x = 0; x < width; ++x) {
        if (!mask[x]) {
            out[x] = clear;
            continue;
        }
        uint8_t v = src[x];
        if (x > 0 && mask[x - 1]) v = pick(v, src[x - 1]);
        if (x + 1 < width && mask[x + 1]) v = pick(v, src[x + 1]);
        out[x] = v;
    }
}

// Splits the 3 x 3 maximum or minimum into a horizontal step per row and a vertical pick over
// three row results. clear must be neutral for pick, 0 for a maximum and 255 for a minimum, or
// masked-out pixels would leak into their neighbours. Each pass reaches one pixel further, so with
// a full mask two passes cover 5 x 5.
template <class Pick>
int MorphologyPasses(const uint8_t* source, uint8_t* destination, const uint8_t* mask, int width, int height,
                     int sourceBytesPerLine, int destinationBytesPerLine, int maskBytesPerLine, int count,
                     uint8_t clear, Pick pick, const char* routine)
{
    if (!source || !destination || width < 2 || height <= 0 || sourceBytesPerLine < width ||
        destinationBytesPerLine < width)
        return kComBadParameters;
    MaskRows masks;
    if (!masks.Init(mask, maskBytesPerLine, width, routine)) return kComNoMemory;
    if (!masks.Holds(width)) return kComBadParameters;
    // No passes means a masked copy; destination pixels outside the mask keep their values.
    if (count <= 0) {
        if (source != destination)
            for (int y = 0; y < height; ++y) {
                const uint8_t* m = masks.Row(y);
                const uint8_t* s = RowOf(source, sourceBytesPerLine, y);
                uint8_t* d = RowOf(destination, destinationBytesPerLine, y);
                for (int x = 0; x < width; ++x)
                    if (m[x]) d[x] = s[x];
            }
        return kComDone;
    }
    std::vector<uint8_t> ring;
    try {
        ring.resize(3 * size_t(width));
    } catch (const std::bad_alloc&) {
        NoteFailedAllocation();  // the call answers out of memory if it gives up
        LogNoMemory(routine, 3 * uint64_t(width));
        return kComNoMemory;
    }
    for (int pass = 0; pass < count; ++pass) {
        // Later passes work on the destination in place.
        const uint8_t* src = pass == 0 ? source : destination;
        const int srcBytesPerLine = pass == 0 ? sourceBytesPerLine : destinationBytesPerLine;
        // Three consecutive rows fall into three different slots. At y = 4, rows 3, 4 and 5 use
        // slots 0, 1 and 2, and row 5 replaces row 2, which was last needed for y = 3.
        auto rowResult = [&](int y) { return ring.data() + size_t(y % 3) * size_t(width); };
        HorizontalPass(RowOf(src, srcBytesPerLine, 0), masks.Row(0), width, clear, pick, rowResult(0));
        for (int y = 0; y < height; ++y) {
            // The row below has to be reduced before row y is written, and row y itself was
            // reduced one turn earlier. Moving this after the write loop would break work in place
            // and the vertical step.
            if (y + 1 < height)
                HorizontalPass(RowOf(src, srcBytesPerLine, y + 1), masks.Row(y + 1), width, clear, pick,
                               rowResult(y + 1));
            // At the top and bottom the pixel's own row stands in for the missing one, which
            // changes neither a maximum nor a minimum.
            const uint8_t* above = rowResult(y > 0 ? y - 1 : y);
            const uint8_t* own = rowResult(y);
            const uint8_t* below = rowResult(y + 1 < height ? y + 1 : y);
            const uint8_t* m = masks.Row(y);
            uint8_t* d = RowOf(destination, destinationBytesPerLine, y);
            for (int x = 0; x < width; ++x)
                if (m[x]) d[x] = pick(pick(above[x], own[x]), below[x]);
        }
    }
    return kComDone;
}

uint8_t Max(uint8_t a, uint8_t b) { return a > b ? a : b; }
uint8_t Min(uint8_t a, uint8_t b) { return a < b ? a : b; }

void LogRoutine(const char* routine, const char* what)
{
    MDBG(kLogMorphology, "", "", "[%s:%d] %s %s\n", VeltroSourceName(__FILE__), __LINE__, routine, what);
}

// The argument checks happen inside MorphologyPasses, so refused calls log both In and Out.
int LoggedPasses(const char* routine, const uint8_t* source, uint8_t* destination, const uint8_t* mask, int width,
                 int height, int sourceBytesPerLine, int destinationBytesPerLine, int maskBytesPerLine, int count,
                 uint8_t clear, uint8_t (*pick)(uint8_t, uint8_t))
{
    LogRoutine(routine, "In");
    const int r = MorphologyPasses(source, destination, mask, width, height, sourceBytesPerLine,
                                   destinationBytesPerLine, maskBytesPerLine, count, clear, pick, routine);
    LogRoutine(routine, "Out");
    return r;
}

using Morphology = int (*)(const uint8_t*, uint8_t*, const uint8_t*, int, int, int, int, int, int);

// first from source to destination, then second on the destination in place.
int Composed(const char* routine, Morphology first, Morphology second, const uint8_t* source, uint8_t* destination,
             const uint8_t* mask, int width, int height, int sourceBytesPerLine, int destinationBytesPerLine,
             int maskBytesPerLine, int count)
{
    LogRoutine(routine, "In");
    int r = first(source, destination, mask, width, height, sourceBytesPerLine, destinationBytesPerLine,
                  maskBytesPerLine, count);
    // A failed first step is returned as it is. If the second step fails, the destination already
    // holds the result of the first. With a count of zero or less the first step does the masked
    // copy and the second changes nothing.
    if (r >= 1)
        r = second(destination, destination, mask, width, height, destinationBytesPerLine, destinationBytesPerLine,
                   maskBytesPerLine, count);
    LogRoutine(routine, "Out");
    return r;
}

}  // namespace

// ORs bitValue into the destination where the brightness changes sharply across a pixel. It
// neither clears the destination nor touches the outer rows and columns, so the caller has to
// prepare it; images under three pixels in either direction come back unchanged with kComDone. The
// buffers must differ, because row y of the source is still read as the top row for y + 1.
int cdcEdgeDetection_C1M(const uint8_t* source, uint8_t* destination, const uint8_t* mask, int width,
                         int height, int sourceBytesPerLine, int destinationBytesPerLine,
                         int maskBytesPerLine, int threshold, int bitValue)
{
    MDBG(kLogEdge, "", "", "[%s:%d] %s In\n", VELTRO_HERE);
    if (!destination || !source || width <= 0 || source == destination || sourceBytesPerLine < width ||
        height <= 0 || destinationBytesPerLine < width) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!! Wrong parameters.\n", VELTRO_HERE);
        return kComBadParameters;
    }
    MaskRows masks;
    if (!masks.Init(mask, maskBytesPerLine, width, __func__)) return kComNoMemory;
    if (!masks.Holds(width)) return kComBadParameters;
    // Each gradient is a difference of two sums of three pixels, so the threshold per pixel is
    // tripled. A threshold of 20 gives 60, and column sums of 300 and 230 differ by 70 and mark
    // the pixel; a difference of exactly 60 does not.
    const int64_t limit = 3 * int64_t(threshold);
    for (int y = 1; y < height - 1; ++y) {
        const uint8_t* top = RowOf(source, sourceBytesPerLine, y - 1);
        const uint8_t* mid = RowOf(source, sourceBytesPerLine, y);
        const uint8_t* bottom = RowOf(source, sourceBytesPerLine, y + 1);
        const uint8_t* m = masks.Row(y);
        uint8_t* d = RowOf(destination, destinationBytesPerLine, y);
        for (int x = 1; x < width - 1; ++x) {
            if (!m[x]) continue;
            // The mask is tested for the centre pixel alone; its eight neighbours count whether or
            // not theirs is set.
            const int gx = (top[x + 1] + mid[x + 1] + bottom[x + 1]) - (top[x - 1] + mid[x - 1] + bottom[x - 1]);
            const int gy = (top[x - 1] + top[x] + top[x + 1]) - (bottom[x - 1] + bottom[x] + bottom[x + 1]);
            if (std::abs(gx) > limit || std::abs(gy) > limit) d[x] = uint8_t(d[x] | bitValue);
        }
    }
    MDBG(kLogEdge, "", "", "[%s:%d] %s MSGOut: %d\n", VELTRO_HERE, kComDone);
    return kComDone;
}

// Subtracts second from first byte by byte and stops at zero; no neighbouring pixels are involved.
// The mask has one byte per pixel, so a set byte covers all bytesPerPixel bytes of that pixel.
int comSub3x3_M(const uint8_t* first, const uint8_t* second, const uint8_t* mask, uint8_t* destination,
                int bytesPerPixel, int width, int height, int firstBytesPerLine, int secondBytesPerLine,
                int maskBytesPerLine, int destinationBytesPerLine)
{
    MDBG(kLogMorphology, "", "", "[%s:%d] %s In\n", VELTRO_HERE);
    const int64_t rowBytes = int64_t(width) * bytesPerPixel;
    if (!first || !second || !destination || bytesPerPixel <= 0 || width <= 0 || height <= 0 ||
        firstBytesPerLine < rowBytes || secondBytesPerLine < rowBytes || destinationBytesPerLine < rowBytes)
        return kComBadParameters;
    MaskRows masks;
    if (!masks.Init(mask, maskBytesPerLine, width, __func__)) return kComNoMemory;
    if (!masks.Holds(width)) return kComBadParameters;
    for (int y = 0; y < height; ++y) {
        const uint8_t* a = RowOf(first, firstBytesPerLine, y);
        const uint8_t* b = RowOf(second, secondBytesPerLine, y);
        const uint8_t* m = masks.Row(y);
        uint8_t* d = RowOf(destination, destinationBytesPerLine, y);
        for (int x = 0; x < width; ++x) {
            if (!m[x]) continue;
            // 40 - 25 gives 15, while 25 - 40 gives 0 instead of wrapping to 241.
            for (int64_t i = int64_t(x) * bytesPerPixel, end = i + bytesPerPixel; i < end; ++i)
                d[i] = a[i] > b[i] ? uint8_t(a[i] - b[i]) : 0;
        }
    }
    MDBG(kLogMorphology, "", "", "[%s:%d] %s Out\n", VELTRO_HERE);
    return kComDone;
}

// 0 is the neutral value for a maximum, so masked-out pixels cannot brighten their neighbours.
int comDilate3x3_C1M(const uint8_t* source, uint8_t* destination, const uint8_t* mask, int width, int height,
                     int sourceBytesPerLine, int destinationBytesPerLine, int maskBytesPerLine, int count)
{
    return LoggedPasses(__func__, source, destination, mask, width, height, sourceBytesPerLine,
                        destinationBytesPerLine, maskBytesPerLine, count, 0, Max);
}

// 255 is the neutral value for a minimum; 0 here would darken the pixels around masked-out ones.
int comErode3x3_C1M(const uint8_t* source, uint8_t* destination, const uint8_t* mask, int width, int height,
                    int sourceBytesPerLine, int destinationBytesPerLine, int maskBytesPerLine, int count)
{
    return LoggedPasses(__func__, source, destination, mask, width, height, sourceBytesPerLine,
                        destinationBytesPerLine, maskBytesPerLine, count, 255, Min);
}

// count applies to each half: 2 means two dilations and then two erosions, which fills small dark
// gaps.
int comClose3x3_C1M(const uint8_t* source, uint8_t* destination, const uint8_t* mask, int width, int height,
                    int sourceBytesPerLine, int destinationBytesPerLine, int maskBytesPerLine, int count)
{
    return Composed(__func__, comDilate3x3_C1M, comErode3x3_C1M, source, destination, mask, width, height,
                    sourceBytesPerLine, destinationBytesPerLine, maskBytesPerLine, count);
}

// The reverse order removes small bright specks, and the dilations then regrow what survived the
// erosions.
int comOpen3x3_C1M(const uint8_t* source, uint8_t* destination, const uint8_t* mask, int width, int height,
                   int sourceBytesPerLine, int destinationBytesPerLine, int maskBytesPerLine, int count)
{
    return Composed(__func__, comErode3x3_C1M, comDilate3x3_C1M, source, destination, mask, width, height,
                    sourceBytesPerLine, destinationBytesPerLine, maskBytesPerLine, count);
}
