// The field declarations and the rows made from them (see lying_fields.h).
#include "tests/backend/lying_fields.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <set>

namespace lying {
namespace {

// The reference build's inquiry holds 265 bytes: an offset word past its last byte points
// at nothing.
constexpr int64_t kInquiryHeld = 265;
constexpr int64_t kLastInquiryByte = kInquiryHeld - 1;
// Where the reference build's long-page table lies, and the entries of 6 bytes that the
// inquiry holds after its count.
constexpr unsigned kLongPageTable = 128;
constexpr int64_t kLongPageRoom = (kInquiryHeld - kLongPageTable - 1) / 6;

Expect OpenEnds(SANE_Status status) { return {Gives::kOpenStatus, status}; }
Expect PageEnds(SANE_Status status) { return {Gives::kPageStatus, status}; }
constexpr Expect kHonest{Gives::kHonestPage};
// The lie moves the default source to the flatbed: its page is of the glass, not the feeder.
constexpr Expect kFlatbedPage{Gives::kAreaPage};

// The host asks the length's low 8 bits: a length below the header or past what the device
// holds brings a piece of the inquiry or none, and the scanner is not opened; a length
// whose low bits ask for all but its tail is a short answer that holds every field read.
constexpr uint64_t kShortInquiry = 256 + 200;
Expect InquiryPiece(uint64_t v) { return v == kShortInquiry ? kHonest : OpenEnds(SANE_STATUS_IO_ERROR); }
// An NVM block of another length or version than its record is refused.
Expect NvmRefused(uint64_t) { return OpenEnds(SANE_STATUS_IO_ERROR); }
// A flatbed of no size claims none; one of a unit leaves the scan unsettled; the largest
// is cut to the sheet.
Expect FlatbedSize(uint64_t v)
{
    return v == 0 ? kHonest : v == 1 ? Expect{Gives::kReadable} : Expect{Gives::kSheetPage};
}
// A resolution of the device below what it scans at: the backend takes it as no claim and
// offers the usual resolutions, which the driver then refuses.
Expect NoResolution(uint64_t v) { return v <= 1 ? Expect{Gives::kReadable} : kHonest; }

}  // namespace

const std::vector<Field>& Fields()
{
    static const std::vector<Field> fields = {
        // The length word: the bytes the device holds, and the caller's buffer.
        {"InquiryLength", Answer::kInquiry, 3, 2, {kInquiryHeld, 512}, false,
         InquiryPiece, {kShortInquiry}},
        {"VendorTextAt", Answer::kInquiry, 8, 2, {kLastInquiryByte}},
        {"ModelTextAt", Answer::kInquiry, 10, 2, {kLastInquiryByte}},
        {"FirmwareTextAt", Answer::kInquiry, 12, 2, {kLastInquiryByte}},
        {"BaseResolution", Answer::kInquiry, 16, 2, {}, true,
         [](uint64_t v) { return v == 0 ? PageEnds(SANE_STATUS_INVAL) : v == 1 ? Expect{Gives::kSheetPage} : Expect{Gives::kAreaPage}; }},
        {"FlatbedWidth", Answer::kInquiry, 18, 3, {}, true, FlatbedSize},
        {"FlatbedLength", Answer::kInquiry, 21, 3, {}, true, FlatbedSize},
        {"FeederWidth", Answer::kInquiry, 24, 3, {}, true,
         [](uint64_t v) { return v <= 1 ? PageEnds(SANE_STATUS_INVAL) : Expect{Gives::kSheetPage}; }},
        {"FeederLength", Answer::kInquiry, 27, 3, {}, true,
         [](uint64_t v) { return v <= 1 ? PageEnds(SANE_STATUS_INVAL) : Expect{Gives::kPageCap}; }},
        {"TransparencyWidth", Answer::kInquiry, 30, 3, {}, true},
        {"TransparencyLength", Answer::kInquiry, 33, 3, {}, true},
        {"FlatbedMinimumWidth", Answer::kInquiry, 36, 2},
        {"FlatbedMinimumLength", Answer::kInquiry, 38, 2},
        {"FeederMinimumWidth", Answer::kInquiry, 40, 2},
        {"FeederMinimumLength", Answer::kInquiry, 42, 2},
        {"TransparencyMinimumWidth", Answer::kInquiry, 44, 2},
        {"TransparencyMinimumLength", Answer::kInquiry, 46, 2},
        {"LongPageTableAt", Answer::kInquiry, 48, 2, {kLastInquiryByte}, true},
        {"LongPageCount", Answer::kLongPages, 0, 1, {kLongPageRoom}, true},
        {"LongPageResolution", Answer::kLongPages, 2, 1, {}, true},
        {"LongPageLines", Answer::kLongPages, 3, 4, {}, true},
        {"DeviceType", Answer::kInquiry, 54, 2, {}, true,
         [](uint64_t v) { return v <= 1 ? PageEnds(SANE_STATUS_INVAL) : kFlatbedPage; }},
        {"OpticalResolution", Answer::kInquiry, 58, 2, {}, true,
         NoResolution},
        {"FeederMotorResolution", Answer::kInquiry, 60, 2, {}, true,
         NoResolution},
        {"FlatbedMotorResolution", Answer::kInquiry, 62, 2, {}, true,
         [](uint64_t v) { return v == 0 ? kHonest : kFlatbedPage; }},
        {"ResolutionTableAt", Answer::kInquiry, 64, 2, {kLastInquiryByte}},
        {"HalftoneTableAt", Answer::kInquiry, 66, 2, {kLastInquiryByte}},
        {"DiffusionTableAt", Answer::kInquiry, 68, 2, {kLastInquiryByte}},
        {"LineartPixelBound", Answer::kInquiry, 70, 1},
        {"GrayPixelBound", Answer::kInquiry, 71, 1},
        {"ColorPixelBound", Answer::kInquiry, 72, 1},
        {"HalftonePixelBound", Answer::kInquiry, 73, 1},
        {"DiffusionPixelBound", Answer::kInquiry, 74, 1},
        {"Gray4bitsPixelBound", Answer::kInquiry, 75, 1},
        {"ButtonCount", Answer::kInquiry, 76, 1},
        {"UltrasonicSensorCount", Answer::kInquiry, 77, 1},
        {"HeadOverscan", Answer::kInquiry, 80, 2, {}, true},
        {"TailOverscan", Answer::kInquiry, 82, 2, {}, true},
        {"LeftOverscan", Answer::kInquiry, 84, 2, {}, true},
        {"RightOverscan", Answer::kInquiry, 86, 2, {}, true},
        {"MinimumResolution", Answer::kInquiry, 94, 2, {}, true},
        {"LineartLineBound", Answer::kInquiry, 112, 1},
        {"GrayLineBound", Answer::kInquiry, 113, 1},
        {"ColorLineBound", Answer::kInquiry, 114, 1},
        {"HalftoneLineBound", Answer::kInquiry, 115, 1},
        {"DiffusionLineBound", Answer::kInquiry, 116, 1},
        {"Gray4bitsLineBound", Answer::kInquiry, 117, 1},
        {"GrayJpegLineBound", Answer::kInquiry, 118, 1},
        {"ColorJpegLineBound", Answer::kInquiry, 119, 1},
        // The whole record of version 1 is 132 bytes and of version 2 262: the version
        // byte takes 1 and 2, the length the record's at most.
        {"NvmVersion1Length", Answer::kNvmLength, 1, 1, {132}, false,
         NvmRefused},
        {"NvmVersion2Length", Answer::kNvmLength, 2, 2, {262}, false,
         NvmRefused},
        {"NvmVersion", Answer::kNvmVersion, 0, 1, {2}, false,
         NvmRefused},
        {"DuplexMode", Answer::kDuplex, 0, 1, {7}},
        {"Demultiplexing", Answer::kDuplex, 1, 2},
        {"ImageWidth", Answer::kImage, 0, 4},
        {"ImageHeight", Answer::kImage, 1, 4, {}, false,
         [](uint64_t v) { return v == 0xFFFFFFFF ? PageEnds(SANE_STATUS_IO_ERROR) : kHonest; }},
        {"ImageSize", Answer::kImage, 2, 4},
        {"ImageBytesPerLine", Answer::kImage, 3, 4, {}, false,
         [](uint64_t) { return PageEnds(SANE_STATUS_IO_ERROR); }},
        {"ImageScanMode", Answer::kImage, 4, 4},
        {"ImageRestartInterval", Answer::kImage, 5, 2},
    };
    return fields;
}

namespace {

const char* const kImageKeys[] = {"width", "height", "size", "bpl", "mode", "dri"};

// The inquiry statement that puts `value` big-endian into `width` bytes from `at`.
std::string InquiryBytes(unsigned at, unsigned width, uint64_t value)
{
    std::string text = "inquiry";
    for (unsigned i = 0; i < width; ++i) {
        char byte[24];
        std::snprintf(byte, sizeof byte, " %u=0x%02X", at + i, unsigned((value >> (8 * (width - 1 - i))) & 0xFF));
        text += byte;
    }
    return text + "\n";
}

// A short block of every version is the lie that matters: the header alone and one byte
// short of the record too.
std::vector<uint64_t> ValuesOf(const Field& f)
{
    const uint64_t largest = f.width >= 8 ? UINT64_MAX : (uint64_t(1) << (8 * f.width)) - 1;
    std::set<uint64_t> values = {0, 1, largest};
    for (int64_t bound : f.checked)
        if (uint64_t(bound) < largest) values.insert(uint64_t(bound) + 1);
    if (f.answer == Answer::kNvmLength) values.insert({5, uint64_t(f.checked[0]) - 1});
    values.insert(f.also.begin(), f.also.end());
    return {values.begin(), values.end()};
}

std::string Statement(const Field& f, uint64_t value)
{
    const std::string v = std::to_string(value);
    switch (f.answer) {
    case Answer::kInquiry: return InquiryBytes(f.at, f.width, value);
    case Answer::kLongPages: return InquiryBytes(kLongPageTable + f.at, f.width, value);
    case Answer::kNvmLength: return "nvm length=" + v + "\n";
    case Answer::kNvmVersion: return "nvm version=" + v + "\n";
    case Answer::kDuplex: return "";
    case Answer::kImage: return std::string("image ") + kImageKeys[f.at] + "=" + v + "\n";
    }
    return "";
}

}  // namespace

std::vector<Row> FieldRows()
{
    std::vector<Row> rows;
    for (const Field& f : Fields()) {
        for (uint64_t value : ValuesOf(f)) {
            Row row;
            char name[64];
            std::snprintf(name, sizeof name, "%s_%llu", f.name, static_cast<unsigned long long>(value));
            row.name = name;
            row.lie = Statement(f, value);
            if (f.answer == Answer::kNvmLength) row.device = "nvm=" + std::to_string(f.at);
            if (f.answer == Answer::kDuplex)
                row.device = std::string(f.at == 0 ? "duplex_mode=" : "demux=") + std::to_string(value);
            row.jpeg = f.answer == Answer::kImage;
            row.mode = unsigned(rows.size());
            row.wholeArea = f.area;
            if (f.gives) row.expect = f.gives(value);
            rows.push_back(row);
        }
        // The cancel on each field's largest value.
        rows.back().cancelRun = true;
    }
    return rows;
}

std::vector<Row> CombinedRows()
{
    std::vector<Row> rows(2);
    // Overscan in units of a base and optical resolution of 1.
    rows[0].name = "OverscanAtResolutionsOne";
    rows[0].lie = InquiryBytes(16, 2, 1) + InquiryBytes(58, 2, 1) + InquiryBytes(80, 2, 0x3FFF);
    rows[0].expect = NoResolution(1);
    // Sizes of a large length at the base resolution 1.
    rows[1].name = "LongFeederAtBaseResolutionOne";
    rows[1].lie = InquiryBytes(16, 2, 1) + InquiryBytes(27, 3, 0xFFFFFF);
    rows[1].expect = {Gives::kSheetPage};
    rows[0].cancelRun = rows[1].cancelRun = true;
    return rows;
}

namespace {

// The rear is flat: a gradient's slope follows the window's length, which a line bound
// pads, and the honest device's page would not be the same. Sides mixed show either way.
constexpr const char* kDuplexSheet = "sheets count=1 sides=duplex front=pattern rear=flat:200 salt=7\n";

// Lines of a page of `mm` at `dpi`.
unsigned LinesOf(int mm, int dpi) { return unsigned(mm * dpi * 10 / 254); }

}  // namespace

std::vector<Row> DuplexRoadRows()
{
    struct Page {
        const char* mode;
        int dpi, mm;
    };
    // A small page, and pages whose units near the page are megabytes.
    const Page kPages[] = {{"Gray", 200, 40}, {"Gray", 600, 100}, {"Color", 300, 100}};
    std::vector<Row> rows;
    for (unsigned duplex : {0u, 1u, 2u, 3u, 255u}) {
        for (size_t p = 0; p < sizeof kPages / sizeof kPages[0]; ++p) {
            const Page& page = kPages[p];
            const unsigned lines = LinesOf(page.mm, page.dpi);
            // The sides in step (0 and above 7) ignore the unit: a small page with an
            // honest and the largest. The de-multiplexed modes take every unit on the small
            // page, and those that size their transfers by the page on the large ones.
            const bool demuxed = duplex >= 1 && duplex <= 3;
            if (!demuxed && p != 0) continue;
            std::vector<unsigned> units = {16, 65535};
            if (demuxed) units = {lines - lines / 8, lines + 1, 65535};
            if (demuxed && p == 0) units.insert(units.begin(), {1, 16});
            for (unsigned demux : units) {
                for (unsigned lineBound : {0u, 0xFFu}) {
                    if (p != 0 && lineBound != 0 && demux != 65535) continue;
                    Row row;
                    char name[96];
                    std::snprintf(name, sizeof name, "Duplex%u_Demux%u_LineBound%u_%s%d_%dmm", duplex, demux, lineBound,
                                  page.mode, page.dpi, page.mm);
                    row.name = name;
                    row.device = "duplex_mode=" + std::to_string(duplex) + " demux=" + std::to_string(demux);
                    // The line bounds of every mode at once (112-119).
                    if (lineBound) row.lie = InquiryBytes(112, 8, 0xFFFFFFFFFFFFFFFFull);
                    row.duplexMode = int(duplex);
                    row.demux = demux;
                    row.lineBound = lineBound;
                    // A cancel on the largest unit and bound of each mode's large page.
                    row.cancelRun = demux == 65535 && lineBound != 0 && p == 2;
                    row.source = "ADF Duplex";
                    row.modeName = page.mode;
                    row.dpi = page.dpi;
                    row.areaMm = page.mm;
                    row.sheet = kDuplexSheet;
                    rows.push_back(row);
                }
            }
        }
    }
    return rows;
}

namespace {

const std::string kLongFeeder = InquiryBytes(27, 3, 19200);

struct PairPage {
    const char* mode;
    int dpi;
    double mm;  // long, over the scanner's whole width
};
const PairPage kPairPages[] = {{"Color", 600, 25}, {"Gray", 300, 40}, {"Lineart", 200, 40}, {"Color", 200, 40}};
// The page where a colour line bound of 151 and a unit of 1000 lines (shorter than the
// page) make a pair of 4.6 GB, 2 x 2,310,300,000 bytes, which wraps 32 bits.
const PairPage kColourPairPage = {"Color", 600, 44.7};

struct Pair {
    unsigned demux, lineBound;
};
// Least common multiples within every page (16, 12, 255 lines) and past them by far; a
// unit past every page.
const Pair kDemuxedPairs[] = {{16, 0}, {12, 4}, {1, 255}, {97, 89}, {8, 255}, {1000, 151}, {65535, 255}};
// The modes that send the sides in step or in turn take no unit: an honest one and the lies.
const Pair kUndemuxedPairs[] = {{1, 255}, {1000, 151}, {65535, 255}};

Row PairRow(const char* prefix, unsigned duplex, const Pair& pair, const PairPage& page, bool modeByteOnly)
{
    Row row;
    char name[128];
    std::snprintf(name, sizeof name, "%sDuplex%u_Demux%u_LineBound%u_%s%d_%gmm", prefix, duplex, pair.demux,
                  pair.lineBound, page.mode, page.dpi, page.mm);
    row.name = name;
    for (char& c : row.name)
        if (c == '.') c = '_';
    row.device = "duplex_mode=" + std::to_string(duplex) + " demux=" + std::to_string(pair.demux);
    if (pair.lineBound) {
        // The mode's own byte (Lineart 112, Gray 113, Color 114), or every mode's at once.
        const unsigned at = page.mode[0] == 'C' ? 114 : page.mode[0] == 'G' ? 113 : 112;
        row.lie = modeByteOnly ? InquiryBytes(at, 1, pair.lineBound)
                               : InquiryBytes(112, 8, 0x0101010101010101ull * pair.lineBound);
    }
    row.source = "ADF Duplex";
    row.modeName = page.mode;
    row.dpi = page.dpi;
    row.areaMm = page.mm;
    row.fullWidth = true;
    row.sheet = kDuplexSheet;
    row.duplexMode = int(duplex);
    row.demux = pair.demux;
    row.lineBound = pair.lineBound;
    return row;
}

}  // namespace

std::vector<Row> DemuxPairRows()
{
    std::vector<Row> rows;
    const unsigned kModes[] = {0, 1, 2, 3, 4, 5, 6, 7, 255};
    const size_t kPageCount = sizeof kPairPages / sizeof kPairPages[0];
    for (size_t m = 0; m < sizeof kModes / sizeof kModes[0]; ++m) {
        const bool demuxed = kModes[m] >= 1 && kModes[m] <= 3;
        const Pair* pairs = demuxed ? kDemuxedPairs : kUndemuxedPairs;
        const size_t count = demuxed ? std::size(kDemuxedPairs) : std::size(kUndemuxedPairs);
        for (size_t i = 0; i < count; ++i) {
            // The pages turn with the pairs and the modes, so that each mode meets each page.
            Row row = PairRow("", kModes[m], pairs[i], kPairPages[(m + i) % kPageCount], false);
            row.cancelRun = i == 0;
            rows.push_back(row);
        }
    }
    // The colour line bound of 151 alone, in the modes that send the sides interleaved by
    // the unit.
    for (unsigned duplex : {1u, 2u})
        rows.push_back(PairRow("Colour151_", duplex, {1000, 151}, kColourPairPage, true));
    // A unit as long as a long page (18000 lines at 300 dpi, 60 in): two units a transfer
    // are two pages, which the job's buffers and pipes must hold a few times at most.
    // The feeder takes 64 in (19200 units of 1/300 in), the honest device's as well: the
    // claim goes with the sheet, which both profiles state.
    Row longUnit = PairRow("LongUnit_", 1, {18000, 0}, {"Gray", 300, 1530}, false);
    longUnit.sheet = kLongFeeder + longUnit.sheet;
    // Its pages are whole; that they are the honest device's the shorter rows show, at a
    // fraction of the time.
    longUnit.expect = {Gives::kAreaPage};
    rows.push_back(longUnit);
    return rows;
}

Sizing DemuxSizing(const Row& row, uint64_t lines, std::vector<std::string>* reasons)
{
    if (row.duplexMode < 1 || row.duplexMode > 3) return Sizing::kRuns;
    const uint64_t bound = std::max(1u, row.lineBound);
    const auto refusal = [&row, bound](uint64_t scanned) -> const char* {
        const uint64_t page = (scanned + bound - 1) / bound * bound;
        if (row.demux > page) return kUnitPastThePage;
        // A transfer is whole pairs of units of whole line bounds.
        if (row.duplexMode != 3 && std::lcm(bound, uint64_t(row.demux)) > page + bound) return kTransferPastThePages;
        return nullptr;
    };
    const char* low = refusal(lines);
    const char* high = refusal(lines + 2);
    if (reasons)
        for (const char* reason : {low, high})
            if (reason) reasons->push_back(reason);
    return !low != !high ? Sizing::kEither : low ? Sizing::kRefused : Sizing::kRuns;
}

bool MayBeRefused(const Row& row)
{
    const uint64_t lines = uint64_t(row.areaMm * row.dpi / 25.4);
    return DemuxSizing(row, lines > 2 ? lines - 2 : 0) != Sizing::kRuns ||
           DemuxSizing(row, lines + 2) != Sizing::kRuns;
}

std::vector<Row> FlatbedClaimRows()
{
    std::vector<Row> rows;
    // The flatbed of 8 x 3300 units at 2 dpi: 4 inches wide and as long as the bound.
    const struct {
        const char* name;
        unsigned base;
        uint64_t width, length;
    } kClaims[] = {{"Base2_8x3300", 2, 8, 3300}, {"Base1_8x3300", 1, 8, 3300}, {"Base2_Largest", 2, 0xFFFFFF, 0xFFFFFF}};
    for (const auto& c : kClaims) {
        for (const char* mode : {"Gray", "Lineart"}) {
            Row row;
            row.name = std::string("Flatbed") + c.name + "_" + mode + "150";
            row.lie = InquiryBytes(16, 2, c.base) + InquiryBytes(18, 3, c.width) + InquiryBytes(21, 3, c.length) +
                      "inquiry 55=0xB4 62=0x02 63=0x58\n";
            row.source = "Flatbed";
            row.modeName = mode;
            row.dpi = 150;
            row.cancelRun = mode[0] == 'G';
            rows.push_back(row);
        }
    }
    return rows;
}

bool ReadableResponse(uint8_t response)
{
    const uint8_t code = response & 0x7F;
    return code == 0x70 || code == 0x7F || code == 0x72 || code == 0x73;
}

std::vector<SenseRow> SenseRows()
{
    static const struct {
        const char* name;
        bool cuts;
    } kFaults[] = {{"jam", true}, {"staple", true}, {"hw_cancel", true}, {"multifeed", false}, {"skew", false}};
    static const uint8_t kResponses[] = {0x70, 0x71, 0x72, 0x73, 0x7F, 0xF2, 0x00, 0x74, 0xFF};
    std::vector<SenseRow> rows;
    for (const auto& [fault, cuts] : kFaults) {
        for (uint8_t response : kResponses) {
            char name[48], statement[96], reference[96];
            std::snprintf(name, sizeof name, "%s_%02X", fault, response);
            std::snprintf(statement, sizeof statement, "fault %s offset=2000 response=0x%02X\n", fault, response);
            std::snprintf(reference, sizeof reference, "fault %s offset=2000\n", fault);
            rows.push_back({name, statement, response, reference, cuts, response == kResponses[0]});
        }
    }
    return rows;
}

}  // namespace lying
