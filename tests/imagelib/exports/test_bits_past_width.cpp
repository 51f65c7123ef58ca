// Every 1-bit output of the library, raw and Group 4 coded, at every page width from 1 to
// 40 pixels, at 301 (rows of 38 bytes or 40) and at 1,275 (a letter width at 150 dpi,
// whose rows of 32-bit words are its least whole bytes), with rows of the least whole
// bytes and of 32-bit words: the bits past the page's width are white, and the page's own
// pixels are those of the rows of the least whole bytes. The TIFF form is read back
// through libtiff, as a caller would, at the width the call reports; bare code must be
// the TIFF's strip.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "imagelib/exports/engine_resets.h"
#include "imagelib/exports/multi_stream_list.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/library_state.h"
#include "imagelib/services/result_codes.h"
#include "veltro/colour_exports.h"
#include "veltro/nidata.h"
#include "veltro/page_analysis_exports.h"
#include "veltro/page_output_exports.h"
#include "veltro/threshold_exports.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One page of one call: its width and lines, the 1-bit rows asked for (BW.BytesPerLine)
// and the page's own stride, both of the same kind, and the coding asked for.
enum class Rows { kLeastBytes, kWords };
const char* const kRowNames[] = {"rows of the least whole bytes", "rows of 32-bit words"};
enum class Coding : uint8_t { kRaw = 0, kTiff = 1, kBare = 2 };
const char* const kCodingNames[] = {"raw", "Group 4 TIFF", "Group 4 bare code"};

uint32_t RowLength(uint64_t bits, Rows rows)
{
    const uint64_t bytes = (bits + 7) / 8;
    return uint32_t(rows == Rows::kWords ? (bytes + 3) / 4 * 4 : bytes);
}

struct Shot {
    uint32_t width, lines;
    Rows rows;
    Coding coding;
};

// What a call handed out: its message, the record after it and the block's bytes (the
// 1-bit rows, or the Group 4 block).
struct Made {
    int64_t msg = SS_UNKNOWNFAIL, status = 0;
    NIDATA ni{};
    Bytes block;
};

Bytes TakeBlock(void* block, uint64_t bytes)
{
    const auto* b = static_cast<const uint8_t*>(block);
    return b ? Bytes(b, b + bytes) : Bytes();
}

uint64_t CodedBytes(const NIDATA& ni)
{
    const NIBWOutput& b = ni.OutImage.BW;
    return uint64_t(b.G4SizeHighByte) << 16 | uint64_t(b.G4SizeMedianByte) << 8 | b.G4SizeLowByte;
}

// What the caller keeps of the output block: the rows or the code.
Bytes Handed(void* block, const NIDATA& ni, Coding coding)
{
    const uint64_t bytes = coding == Coding::kRaw ? uint64_t(ni.OutImage.BW.BytesPerLine) * ni.OutImage.ImageHeight
                                                  : CodedBytes(ni);
    return TakeBlock(block, bytes);
}

// Paper 220 with dark rules down the first and the last column and a few strokes, the
// bytes past each row's pixels 0: dark, if an engine took them for pixels.
Bytes GrayPage(uint32_t width, uint32_t lines, uint32_t stride)
{
    Bytes g(size_t(stride) * lines, 0);
    for (uint32_t y = 0; y < lines; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const bool rule = (x == 0 || x == width - 1) && y > lines / 4 && y < lines * 3 / 4;
            const bool stroke = y % 12 > 4 && y % 12 < 8 && x % 9 < 3;
            g[size_t(y) * stride + x] = rule || stroke ? 30 : 220;
        }
    return g;
}

// The gray page in three equal channels: no colour to find or drop.
Bytes ColourPage(uint32_t width, uint32_t lines, uint32_t stride)
{
    const Bytes gray = GrayPage(width, lines, width);
    Bytes c(size_t(stride) * lines, 0);
    for (uint32_t y = 0; y < lines; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k) c[size_t(y) * stride + 3 * x + k] = gray[size_t(y) * width + x];
    return c;
}

NIDATA Record(uint8_t bits, uint32_t width, uint32_t lines, uint32_t stride, uint16_t dpi)
{
    NIDATA ni{};
    NIInImage& in = ni.InImage;
    in.ScanType = 1;
    in.ScanMode = bits == 24 ? kModeRGB : bits == 8 ? kModeGray : kModeBW;
    in.BitsPerPixel = bits;
    in.SamplePerPixel = bits == 24 ? 3 : 1;
    in.Pixel = width;
    in.Line = lines;
    in.BytesPerLine = stride;
    in.XRes = in.YRes = dpi;
    return ni;
}

// A gray or colour page with the 1-bit output asked: BW.Mode, rows and coding by the shot.
NIDATA BWRecord(uint8_t bits, const Shot& s, uint8_t mode)
{
    NIDATA ni = Record(bits, s.width, s.lines, RowLength(uint64_t(s.width) * bits, s.rows), 200);
    NIOutImage& out = ni.OutImage;
    out.OutMode = 1;
    out.BW.Mode = mode;
    out.BW.BytesPerLine = uint16_t(RowLength(s.width, s.rows));
    out.BW.BWThreshold = 128;
    out.BW.DyThreshold = 20;
    out.BW.Compression = uint8_t(s.coding);
    out.BW.ColorFilter = 1;
    out.BW.DropThreshold = 20;
    return ni;
}

using Export = int64_t (*)(const void*, void**, NIDATA*, void*, int64_t*);

// An export that writes the 1-bit rows into a block of the library (Group 4: replaces it).
Made IntoLibraryBlock(Export call, const Bytes& page, NIDATA ni, Coding coding)
{
    Made m;
    void* out = AllocateMemory(nullptr, page.size() + 64, 0);
    m.msg = call(page.data(), &out, &ni, nullptr, &m.status);
    m.ni = ni;
    if (m.msg == SS_SUCCESS) m.block = Handed(out, ni, coding);
    FreeMemory(out);
    return m;
}

Made Threshold(const Shot& s, uint8_t mode)
{
    const NIDATA ni = BWRecord(8, s, mode);
    return IntoLibraryBlock(lThreshold, GrayPage(s.width, s.lines, ni.InImage.BytesPerLine), ni, s.coding);
}

// A colour export's 1-bit output: AdvColorKeep, AdvColorDrop, AdvColorDrop2 by the record's
// settings (AdvDrop 1).
Made ColourExport(Export call, const Shot& s, uint8_t mode)
{
    NIDATA ni = BWRecord(24, s, mode);
    ni.OutImage.BW.AdvDrop = 1;
    return IntoLibraryBlock(call, ColourPage(s.width, s.lines, ni.InImage.BytesPerLine), ni, s.coding);
}

Made ColourDetection(const Shot& s, uint8_t mode)
{
    const NIDATA ni = BWRecord(24, s, mode);
    Made m = IntoLibraryBlock(AutoColorDetection, ColourPage(s.width, s.lines, ni.InImage.BytesPerLine), ni, s.coding);
    if (m.msg == SS_SUCCESS && m.status != ERR_NOCOLORFOUND) m.msg = SS_UNKNOWNFAIL;  // no 1-bit rendering
    return m;
}

// MultiStream's 1-bit output, fetched with GetMultipleImage; with the gray output asked
// too (OutMode 3, the same colour filter) the colour page's 1-bit image is made from it.
Made Streams(uint8_t bits, const Shot& s, uint8_t mode, bool withGray)
{
    NIDATA ni = BWRecord(bits, s, mode);
    ni.OutImage.OutMode = withGray ? 3 : 1;
    ni.OutImage.Gray.Mode = 2;
    ni.OutImage.Gray.ColorFilter = ni.OutImage.BW.ColorFilter;
    const Bytes page = bits == 24 ? ColourPage(s.width, s.lines, ni.InImage.BytesPerLine)
                                  : GrayPage(s.width, s.lines, ni.InImage.BytesPerLine);
    Made m;
    m.msg = MultiStream(page.data(), nullptr, &ni, nullptr, &m.status);
    if (m.msg == SS_SUCCESS) {
        ni.OutImage.OutMode = 1;
        void* out = nullptr;
        m.msg = GetMultipleImage(nullptr, &out, &ni, nullptr, &m.status);
        if (m.msg == SS_SUCCESS) m.block = Handed(out, ni, s.coding);
        FreeMemory(out);
    }
    m.ni = ni;
    FreeMultiStreamList();
    return m;
}

// The page turned by the orientation hook's answer; a quarter turn is given a page as
// tall as the shot is wide, so that every turn hands out rows of the shot's width.
int64_t gAngle = 0;

long TurnBy(const void*, int64_t* angle, long, long, long, long, long, long*, long*, long, long, long, long, long,
            long)
{
    *angle = gAngle;
    return 0;
}

long Companion() { return 0; }

Made Turned(const Shot& s, int64_t angle)
{
    const bool quarter = angle == 11520 || angle == 34560;
    const uint32_t width = quarter ? s.lines : s.width, lines = quarter ? s.width : s.lines;
    const uint32_t stride = RowLength(width, s.rows);
    // A pattern of dark pixels, every bit past a row's pixels dark too.
    Bytes page(size_t(stride) * lines, 0);
    for (uint32_t y = 0; y < lines; ++y)
        for (uint32_t x = 0; x < width; ++x)
            if ((x * 3 + y * 5 + x * y) % 7 < 3) page[size_t(y) * stride + x / 8] |= uint8_t(0x80 >> x % 8);
    NIDATA ni = Record(1, width, lines, stride, 300);
    InstallOrientationHooks(TurnBy, Companion);
    gAngle = angle;
    Made m;
    void* out = nullptr;
    m.msg = AutoOrientation(page.data(), &out, &ni, nullptr, &m.status);
    InstallOrientationHooks(nullptr, nullptr);
    if (m.msg == SS_SUCCESS) m.block = Handed(out, ni, Coding::kRaw);
    m.ni = ni;
    FreeMemory(out);
    return m;
}

// The resolution choice's 1-bit rendering of a gray page at 300 dpi (kept at 300 dpi: the
// page is short).
Made Resolution(const Shot& s)
{
    NIDATA ni = Record(8, s.width, s.lines, RowLength(uint64_t(s.width) * 8, s.rows), 300);
    ni.OutImage.OutMode = 1;
    const Bytes page = GrayPage(s.width, s.lines, ni.InImage.BytesPerLine);
    Made m;
    void* out = nullptr;
    m.msg = AutoResolution(page.data(), &out, &ni, nullptr, &m.status);
    if (m.msg == SS_SUCCESS) m.block = Handed(out, ni, Coding::kRaw);
    m.ni = ni;
    FreeMemory(out);
    return m;
}

// The rows a caller reads: raw rows, or what libtiff decodes. white(x, y) in the
// library's sense.
struct BitRows {
    uint32_t width = 0, lines = 0, stride = 0;
    Bytes bits;  // a set bit white
    bool white(uint32_t x, uint32_t y) const { return bits[size_t(y) * stride + x / 8] & (0x80 >> x % 8); }
};

// A file in memory that libtiff opens by descriptor (TIFFClose closes it).
int MemoryFile(const Bytes& bytes)
{
    const int fd = memfd_create("bits-past-width", 0);
    if (fd < 0) return -1;
    if (write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) || lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The rows libtiff decodes from a TIFF file, and the file's one strip (the code); an
// empty page when it cannot.
BitRows ReadTiff(const Bytes& file, Bytes* strip)
{
    BitRows r;
    const int fd = MemoryFile(file);
    TIFF* tif = fd < 0 ? nullptr : TIFFFdOpen(fd, "output", "r");
    if (!tif) return r;
    uint32_t w = 0, h = 0;
    uint16_t photometric = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    strip->assign(size_t(TIFFRawStripSize(tif, 0)), 0);
    if (TIFFReadRawStrip(tif, 0, strip->data(), tmsize_t(strip->size())) != tmsize_t(strip->size())) {
        TIFFClose(tif);
        return r;
    }
    Bytes line(size_t(TIFFScanlineSize(tif)));
    Bytes bits(size_t((w + 7) / 8) * h);
    for (uint32_t y = 0; y < h; ++y) {
        if (TIFFReadScanline(tif, line.data(), y) < 0) {
            TIFFClose(tif);
            return r;
        }
        for (size_t b = 0; b < (w + 7) / 8; ++b)
            bits[y * ((w + 7) / 8) + b] = photometric == PHOTOMETRIC_MINISWHITE ? uint8_t(~line[b]) : line[b];
    }
    TIFFClose(tif);
    return {w, h, (w + 7) / 8, bits};
}

// Raw rows as the call reports them.
BitRows RawRows(const Made& m)
{
    const NIOutImage& out = m.ni.OutImage;
    const uint32_t stride = out.BW.BytesPerLine;
    return {stride * 8, out.ImageHeight, stride, m.block};
}

struct Road {
    const char* name;
    bool codes;           // Group 4 offered
    uint32_t leastWidth;  // narrower pages are refused
    std::function<Made(const Shot&)> make;
};

void PrintTo(const Road& r, std::ostream* os) { *os << r.name; }

const Road kRoads[] = {
    {"lThresholdMode1", true, 1, [](const Shot& s) { return Threshold(s, 1); }},
    {"lThresholdMode2", true, 1, [](const Shot& s) { return Threshold(s, 2); }},
    {"lThresholdMode10", true, 12, [](const Shot& s) { return Threshold(s, 10); }},
    {"MultiStreamGrayFixed", false, 1, [](const Shot& s) { return Streams(8, s, 0, false); }},
    {"MultiStreamGrayAdaptive", false, 1, [](const Shot& s) { return Streams(8, s, 1, false); }},
    {"MultiStreamColourFixed", true, 1, [](const Shot& s) { return Streams(24, s, 0, false); }},
    {"MultiStreamColourFixedFromGray", true, 1, [](const Shot& s) { return Streams(24, s, 0, true); }},
    {"MultiStreamColourAdaptive", true, 1, [](const Shot& s) { return Streams(24, s, 1, false); }},
    {"MultiStreamColourAdaptiveFromGray", true, 1, [](const Shot& s) { return Streams(24, s, 1, true); }},
    {"AutoColorDetectionFixed", true, 1, [](const Shot& s) { return ColourDetection(s, 0); }},
    {"AutoColorDetectionAdaptive", true, 1, [](const Shot& s) { return ColourDetection(s, 1); }},
    {"AdvColorKeepFixed", false, 1, [](const Shot& s) { return ColourExport(AdvColorKeep, s, 0); }},
    {"AdvColorKeepAdaptive", false, 1, [](const Shot& s) { return ColourExport(AdvColorKeep, s, 1); }},
    {"AdvColorDropFixed", true, 1, [](const Shot& s) { return ColourExport(AdvColorDrop, s, 0); }},
    {"AdvColorDropAdaptive", true, 1, [](const Shot& s) { return ColourExport(AdvColorDrop, s, 1); }},
    {"AdvColorDrop2Fixed", true, 1, [](const Shot& s) { return ColourExport(AdvColorDrop2, s, 0); }},
    {"AdvColorDrop2Adaptive", true, 1, [](const Shot& s) { return ColourExport(AdvColorDrop2, s, 1); }},
    {"AutoOrientationUpright", false, 1, [](const Shot& s) { return Turned(s, 0); }},
    {"AutoOrientationQuarter", false, 1, [](const Shot& s) { return Turned(s, 11520); }},
    {"AutoOrientationHalf", false, 1, [](const Shot& s) { return Turned(s, 23040); }},
    {"AutoOrientationThreeQuarters", false, 1, [](const Shot& s) { return Turned(s, 34560); }},
    {"AutoResolution", false, 1, Resolution},
};

std::vector<uint32_t> Widths()
{
    std::vector<uint32_t> w;
    for (uint32_t x = 1; x <= 40; ++x) w.push_back(x);
    w.push_back(301);
    w.push_back(1275);
    return w;
}

class BitsPastWidth : public ::testing::TestWithParam<Road> {
protected:
    // The threshold engine keeps its work area between pages.
    void SetUp() override { ReleaseEngineCaches(); }
};

// The rows read: no ink past the page's width, and the page's own pixels those of `page`
// (the rows of the least whole bytes, raw), which they become when it is still empty.
void ExpectWhitePastWidth(const BitRows& r, uint32_t width, BitRows& page, const std::string& what)
{
    ASSERT_GE(r.width, width) << what << ": the rows do not hold the page";
    ASSERT_EQ(r.bits.size(), size_t(r.stride) * r.lines) << what << ": not the rows the call reports";
    if (page.lines == 0) page = r;
    ASSERT_EQ(r.lines, page.lines) << what;
    for (uint32_t y = 0; y < r.lines; ++y) {
        for (uint32_t x = width; x < r.width; ++x)
            ASSERT_TRUE(r.white(x, y)) << what << ": ink past the width at column " << x << ", row " << y;
        for (uint32_t x = 0; x < width; ++x)
            ASSERT_EQ(r.white(x, y), page.white(x, y)) << what << ": page pixel " << x << ", " << y;
    }
}

TEST_P(BitsPastWidth, AreWhiteAndThePageIsKept)
{
    const Road& road = GetParam();
    for (const uint32_t width : Widths()) {
        if (width < road.leastWidth) continue;
        const uint32_t lines = width > 40 ? 32 : 16;
        BitRows page;
        for (const Rows rows : {Rows::kLeastBytes, Rows::kWords}) {
            if (rows == Rows::kWords && RowLength(width, rows) == RowLength(width, Rows::kLeastBytes)) continue;
            Bytes code;  // the TIFF form's strip
            for (const Coding coding : {Coding::kRaw, Coding::kTiff, Coding::kBare}) {
                if (coding != Coding::kRaw && !road.codes) continue;
                const std::string what = std::to_string(width) + " x " + std::to_string(lines) + ", " +
                                         kRowNames[int(rows)] + ", " + kCodingNames[int(coding)];
                const Made m = road.make({width, lines, rows, coding});
                ASSERT_EQ(m.msg, SS_SUCCESS) << what << ", status " << m.status;
                ASSERT_EQ(+m.ni.OutImage.ImageHeight, lines) << what;
                if (coding == Coding::kRaw) {
                    ExpectWhitePastWidth(RawRows(m), width, page, what);
                } else if (coding == Coding::kTiff) {
                    const BitRows r = ReadTiff(m.block, &code);
                    // Bare code is read at the width reported: the TIFF's must be that.
                    EXPECT_EQ(r.width, +m.ni.OutImage.ImageWidth) << what << ": coded at another width";
                    ExpectWhitePastWidth(r, width, page, what);
                } else {
                    EXPECT_TRUE(m.block == code) << what << ": not the code of the TIFF form";
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryOneBitOutput, BitsPastWidth, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<Road>& info) { return std::string(info.param.name); });

}  // namespace
