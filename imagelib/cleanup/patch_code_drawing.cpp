// KZPCRPatchCodeCreator: a white page with the four-bar code across the top and bottom
// edges and down both sides, and the two label lines above the top bars.
#include <cstring>

#include "imagelib/cleanup/cleanup_log.h"
#include "imagelib/cleanup/common_helpers.h"
#include "imagelib/cleanup/patch_code.h"
#include "imagelib/cleanup/patch_code_glyphs.h"

namespace {

// Rounds to the nearest pixel for the positive lengths used here: 0.0625 inch at 200 dpi is 12.5,
// which becomes 13.
int lengthOf(double inches, int resolution) { return int(inches * resolution + 0.5); }

// Bar lengths along one axis.
struct BarGeometry {
    // At 200 dpi these come to pitch 38, narrow 13, wide 25 and margin 145, the last being 120 cut
    // down to a multiple of 8 plus one wide bar. Bars begin a fixed pitch apart, so a wide bar
    // leaves a narrow gap after it and a narrow bar a wide one; the reader relies on that.
    int pitch, narrow, wide, margin;
    explicit BarGeometry(int resolution)
        : pitch(lengthOf(0.1875, resolution)),
          narrow(lengthOf(0.0625, resolution)),
          wide(lengthOf(0.125, resolution)),
          margin((lengthOf(0.6, resolution) & ~7) + wide)
    {
    }
    // Bit 3 belongs to bar 0, so pattern 6 (binary 0110) gives narrow, wide, wide, narrow.
    int barLength(int pattern, int bar) const { return (pattern >> (3 - bar)) & 1 ? wide : narrow; }
};

struct Sheet {
    uint8_t* image;
    int depth, channels, sequence, width, height, bytesPerLine;
    // The product is formed in 64 bits, since a row number times the stride can exceed an int on a
    // large page.
    uint8_t* row(int r) const { return image + int64_t(r) * bytesPerLine; }
    bool oneBit() const { return depth == 1 && channels == 1; }
};

void paintBackground(const Sheet& s)
{
    // Counts whole bytes; a one-bit page of 1700 columns has 212 here and 4 columns left over for
    // the last loop.
    const int64_t full = int64_t(s.channels) * s.depth * s.width / 8;
    uint8_t* first = s.row(0);
    std::memset(first, 0xFF, size_t(full));
    // Only layouts with a byte of their own beside R, G and B get it cleared.
    if (s.channels == 4 && (s.sequence == 2 || s.sequence == 4 || s.sequence == 5)) {
        const int fourth = ChannelPositionsOf(unsigned(s.sequence)).fourth;
        for (int64_t p = 0; p < s.width; ++p) first[p * 4 + fourth] = 0;
    }
    // Row 0 serves as the template, so it must be complete, fourth channel included, before it is
    // copied down.
    for (int r = 1; r < s.height; ++r) std::memcpy(s.row(r), first, size_t(full));
    // Sets just the leftover columns, from the top bit down: 4 columns give the mask 0xF0, and the
    // padding bits keep what the buffer held.
    const int rest = s.width % 8;
    if (s.oneBit() && rest)
        for (int r = 0; r < s.height; ++r) s.row(r)[full] |= uint8_t(0xFF << (8 - rest));
}

void blackPixel(const Sheet& s, int r, int x)
{
    // The top bit of a byte is its leftmost column: x = 145 clears bit 0x40 of byte 18. The other
    // branch takes a byte per channel, so callers must not come here with depth 1 and several
    // channels.
    if (s.oneBit())
        s.row(r)[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
    else
        std::memset(s.row(r) + int64_t(x) * s.channels, 0, size_t(s.channels));
}

void drawTopAndBottomBars(const Sheet& s, int pattern, const BarGeometry& v, int left)
{
    const int bits = s.channels * s.depth;
    const int64_t first = int64_t(left) * bits / 8;
    const int64_t count = int64_t(s.width - 2 * left + 7) * bits / 8;
    for (int bar = 0; bar < 4; ++bar) {
        // Row r and row height - 1 - r are painted together, so the first bar is the outermost at
        // both edges and the code reads the same inward from either one. At 200 dpi the bars start
        // at rows 145, 183, 221 and 259.
        const int top = v.margin + bar * v.pitch;
        for (int r = top; r < top + v.barLength(pattern, bar); ++r) {
            std::memset(s.row(r) + first, 0, size_t(count));
            std::memset(s.row(s.height - 1 - r) + first, 0, size_t(count));
        }
    }
}

void drawSideBars(const Sheet& s, int pattern, const BarGeometry& h, int top, int xResolution)
{
    // At 200 dpi in both directions the band starts at row 345, below the last top bar, which ends
    // by row 283. On the smallest accepted height, 690 rows, bandBottom is 344 and the loop paints
    // nothing.
    const int bandTop = top + xResolution;
    const int bandBottom = s.height - 1 - bandTop;
    // Column x is reflected to mirrorBase - x. On a one-bit page the reflection is taken from the
    // last whole byte, so a width of 1700 gives 1695 and column 145 pairs with 1550.
    const int mirrorBase = s.oneBit() ? (s.width & ~7) - 1 : s.width - 2;
    for (int r = bandTop; r <= bandBottom; ++r)
        for (int bar = 0; bar < 4; ++bar) {
            const int x0 = h.margin + bar * h.pitch;
            for (int x = x0; x < x0 + h.barLength(pattern, bar); ++x) {
                blackPixel(s, r, x);
                blackPixel(s, r, mirrorBase - x);
            }
        }
}

void inkPixel(const Sheet& s, const ChannelPositions& pos, int r, int x)
{
    if (s.channels == 1) return blackPixel(s, r, x);
    // Clears the colour bytes alone, so a fourth channel keeps its background value; the side
    // bars, drawn with blackPixel, clear it as well.
    uint8_t* px = s.row(r) + int64_t(x) * s.channels;
    px[pos.r] = px[pos.g] = px[pos.b] = 0;
}

// One label line: rows firstRow .. firstRow + yResolution / 5 - 1, columns from left.
template <typename Ink>
void drawLabelLine(const Sheet& s, int firstRow, int left, int xResolution, int yResolution,
                   int lastColumn, Ink ink)
{
    const ChannelPositions pos = ChannelPositionsOf(unsigned(s.sequence));
    // Cells per pixel in 12-bit fixed point on the 100-dpi label grid. At 200 dpi the step is
    // 2048, half a cell; the 2048 added below rounds to the nearest cell.
    const int64_t rowStep = 409600 / yResolution, columnStep = 409600 / xResolution;
    for (int k = 0; k < yResolution / 5; ++k) {
        const int cellRow = int((2048 + k * rowStep) >> 12);
        // Rounding can reach the end of the cell grid before the pixel rows run out: at 200 dpi, k
        // = 39 of 40 already maps to cell row 20.
        if (cellRow >= kLabelRows) break;
        for (int x = left; x < s.width; ++x) {
            const int cellColumn = int((2048 + (x - left) * columnStep) >> 12);
            if (cellColumn >= lastColumn) break;
            if (ink(cellRow, cellColumn)) inkPixel(s, pos, firstRow + k, x);
        }
    }
}

void drawLabels(const Sheet& s, int pattern, const BarGeometry& v, int left, int xResolution,
                int yResolution)
{
    // Sheet types count down from -1025, so -1024 minus the type gives 1 to 10. This needs a
    // pattern that a sheet carries, which the creator has checked by now.
    const int number = int(kPatchCodeTooSmall - pcrTypeOfPattern(pattern & 15));
    drawLabelLine(s, v.pitch, left, xResolution, yResolution,
                  kLabelWordColumns + 2 * kLabelDigitColumns,
                  [number](int r, int c) { return pcrLabelInk(number, r, c); });
    // The second line follows directly on the first. At 200 dpi they take rows 38 to 77 and 78 to
    // 117, clear of the first bar at row 145.
    drawLabelLine(s, v.pitch + yResolution / 5, left, xResolution, yResolution, kNoticeColumns,
                  pcrNoticeInk);
}

}  // namespace

// Checks run from the buffer to the layout, the page size and the stride, and the page is
// untouched if one of them fails. All outcomes meet at the single exit so that the code is logged.
int KZPCRPatchCodeCreator(int pattern, uint8_t* image, int depth, int channels, int sequence,
                          int width, int height, int bytesPerLine, int xResolution,
                          int yResolution)
{
    CLEANUP_IN(kLogCleanupKernel);
    int code = 1;
    if (!image) {
        CLEANUP_ERROR(" Wrong parameters!!");
        code = -10;
    } else if ((depth != 1 && depth != 8) || (channels != 1 && channels != 3 && channels != 4) ||
               xResolution < 50 || sequence < 0 || sequence > 5 || yResolution < 50) {
        CLEANUP_ERROR(" Not support!!");
        code = -4;
    } else if (height < lengthOf(3.45, yResolution) || width < lengthOf(3.45, xResolution)) {
        // The limit is 690 pixels each way at 200 dpi; the front end turns this code into a status
        // rather than a failure message.
        code = 2;
    } else if (bytesPerLine < (int64_t(channels) * depth * width + 7) / 8) {
        CLEANUP_ERROR(" Wrong parameters!!");
        code = -2;
    } else {
        const Sheet sheet{image, depth, channels, sequence, width, height, bytesPerLine};
        paintBackground(sheet);
        // The background is painted before this check, so a rejected pattern leaves a white page
        // behind along with code -4.
        if (!pcrIsValidPattern(pattern)) {
            CLEANUP_ERROR(" Not support type of Patch Code!!");
            code = -4;
        } else {
            // v measures rows and h measures columns, which keeps bar sizes right when the two
            // resolutions differ.
            const BarGeometry v(yResolution), h(xResolution);
            drawTopAndBottomBars(sheet, pattern, v, h.margin);
            // Depth 1 with several channels carries only the top and bottom bars.
            if (sheet.oneBit() || depth == 8) {
                drawSideBars(sheet, pattern, h, v.margin, xResolution);
                drawLabels(sheet, pattern, v, h.margin, xResolution, yResolution);
            }
        }
    }
    CLEANUP_OUT(kLogCleanupKernel, code);
    return code;
}
