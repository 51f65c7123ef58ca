// The road's dimensions and their covering (see road_cases.h).
#include "tests/backend/road_cases.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "tests/backend/covering_design.h"
#include "tests/emulator/profile.h"

namespace road {

const Road kRoads[] = {{"raw", false, false}, {"driver JPEG", true, false}, {"backend JPEG", true, true}};

namespace {

const int kSources[] = {kSimplex, 0, 1, 2, 3, 4, 5, 6, 7};

const Colour kColours[] = {{"Lineart", 1}, {"Gray", 8}, {"Color", 24}};

// Those the scanners scan (200 on one model only, 300, 600) and, around them, those the
// image-process thread scales to.
const int kDpis[] = {75, 100, 150, 173, 199, 200, 250, 299, 300, 301, 450, 599, 600};

// 1.6 inch lies on the device's 16-pixel boundary at 200, 300 and 600 dpi; 30 mm does not,
// so the thread cuts each line back.
const Width kWidths[] = {{"on the boundary", 40.65, false}, {"cut back", 30, true}};

const Shape kShapes[] = {
    {"full", kFull, kFull, 0},
    {"short", 300, 300, 0},
    {"shorter rear", kFull, 200, 0},
    {"longer rear", 300, kFull, 0},
    {"in pieces", kFull, kFull, 37},
    {"short in pieces", 300, 300, 37},
};

const Fault kFaults[] = {{nullptr, 0}, {"jam", 0}, {"jam", 1}, {"multifeed", 0}, {"multifeed", 1}};

// In the duplex modes that send the sides in turn, a place on the rear lies after the
// front's read and one on the front before the rear's; where they are sent side by side,
// the start, inside and end of one side lie before, inside and after the other's.
const Place kPlaces[] = {Place::kStart, Place::kInside, Place::kEnd};

template <typename T, size_t N>
int Size(const T (&)[N])
{
    return static_cast<int>(N);
}

// A full side is given as one longer than the area, which the scanner cuts at the area's end:
// the emulator's rear_length=full is the front's length.
std::string Length(int length) { return std::to_string(length == kFull ? static_cast<int>(2 * kAreaMm / 25.4 * 300) : length); }

std::string DeviceLine(const Case& c, int duplexMode)
{
    std::string line = "device serial=PVXROAD bus=1 address=5";
    if (c.road->backendDecodes) line += " vid=0xFE11 pid=0x0B01 product=pelvox_jpegtest";
    if (c.road->jpeg) line += " jpeg=jfif";
    if (duplexMode >= 0) line += " duplex_mode=" + std::to_string(duplexMode);
    return line + "\ninquiry 71=16\n";
}

std::string SheetsLine(int sheets, const char* sides, int front, int rear, int pieceLines)
{
    std::string line = std::string("sheets count=") + std::to_string(sheets) + " sides=" + sides +
                       " front=pattern rear=pattern salt=" + std::to_string(kSalt) + " length=" + Length(front) +
                       " rear_length=" + Length(rear);
    if (pieceLines) line += " eof_lines=" + std::to_string(pieceLines);
    return line + "\n";
}

// A byte offset within the faulted side's data: its first byte, one within it (a third of
// its raw size, a tenth where the side is a JPEG stream), or past its end (the emulator
// takes the side's last read).
uint64_t FaultOffset(const Case& c)
{
    const Shape& s = *c.shape;
    const int length = c.fault->side ? s.rear : s.front;
    const int scan = ScanResolution(c.dpi);
    const uint64_t lines = (length == kFull ? kAreaMm / 25.4 * 300 : length) * scan / 300;
    const uint64_t lineBytes = static_cast<uint64_t>(c.width->mm / 25.4 * scan) * (c.colour->bits == 24 ? 3 : 1);
    switch (c.place) {
    case Place::kStart: return 0;
    case Place::kInside: return lines * lineBytes / (c.road->jpeg ? 10 : 3);
    case Place::kEnd: break;
    }
    return uint64_t{1} << 30;
}

// Whether the emulated scanner sends the case: its own refusals of what no scanner of the
// mode sends, and what the table itself leaves out (a simplex scan has no rear to differ
// or fault; a scanner that sends JPEG sends each side whole, never in pieces, and as a
// page of its own: the driver refuses JPEG in the duplex modes 0 to 3, which its own tests
// hold it to; in duplex mode 2 a sheet that ends inside a transfer starts the next one in
// the rest, where no end-of-file mark of it can lie, so such a scanner sends no pieces
// after a short sheet and the emulator fails the read that would have to).
bool Sendable(const Case& c)
{
    if (c.source == 2 && c.shape->pieceLines && c.shape->front != kFull) return false;
    if (c.road->jpeg && c.source >= 0 && c.source <= 3) return false;
    if (c.source == kSimplex && (c.shape->front != c.shape->rear || (c.fault->kind && c.fault->side == 1)))
        return false;
    if (c.road->jpeg && c.shape->pieceLines) return false;
    pelvox::emulator::Profile parsed;
    std::string error;
    return pelvox::emulator::ParseProfile(Profile(c), 0xFE11, 0x0A01, &parsed, &error);
}

}  // namespace

int ScanResolution(int dpi)
{
    return dpi <= 200 ? 200 : dpi <= 300 ? 300 : 600;
}

uint32_t ContentLines(int length, int dpi, uint32_t pageLines)
{
    if (length == kFull) return pageLines;
    const uint64_t scan = ScanResolution(dpi);
    // The page's lines are asked for as a length in 1/300 inch, which the scanner covers
    // at its resolution; where it scans the page's resolution, with the page's lines at
    // least. The page is those lines scaled to the page's.
    const uint64_t window = scan * (uint64_t{pageLines} * 300 / dpi) / 300;
    const uint64_t scanned = scan == uint64_t(dpi) ? std::max<uint64_t>(window, pageLines) : window;
    const uint64_t sent = std::min<uint64_t>(uint64_t(length) * scan / 300, scanned);
    return static_cast<uint32_t>(sent * pageLines / scanned);
}

std::string Profile(const Case& c)
{
    const bool duplex = c.source != kSimplex;
    std::string profile = DeviceLine(c, c.source) +
                          SheetsLine(c.sheets, duplex ? "duplex" : "simplex", c.shape->front, c.shape->rear,
                                     c.shape->pieceLines);
    if (c.fault->kind)
        profile += std::string("fault ") + c.fault->kind + " sheet=2 side=" + (c.fault->side ? "rear" : "front") +
                   " offset=" + std::to_string(FaultOffset(c)) + "\n";
    return profile;
}

std::string WholeSheetsProfile(const Case& c, int side)
{
    const int length = side ? c.shape->rear : c.shape->front;
    return DeviceLine(c, -1) + SheetsLine(c.sheets, side ? "duplex" : "simplex", length, length, 0);
}

std::string Describe(const Case& c)
{
    static const char* const kPlaceNames[] = {"at its start", "inside it", "at its end"};
    std::string text = std::string(c.road->name) + ", " +
                       (c.source == kSimplex ? std::string("simplex") : "duplex mode " + std::to_string(c.source)) +
                       ", " + c.colour->mode + " at " + std::to_string(c.dpi) + " dpi, width " + c.width->name + ", " +
                       c.shape->name + " sheets";
    if (c.fault->kind)
        text += std::string(", ") + c.fault->kind + " on sheet 2's " + (c.fault->side ? "rear " : "front ") +
                kPlaceNames[static_cast<int>(c.place)];
    return text;
}

std::vector<Case> CoveringCases()
{
    auto build = [](const Row& r) {
        return Case{&kRoads[r[0]], kSources[r[1]], &kColours[r[2]], kDpis[r[3]], &kWidths[r[4]],
                    &kShapes[r[5]], &kFaults[r[6]], kPlaces[r[7]]};
    };
    // Whether a case is sent hangs on its road, source, shape and fault alone.
    std::map<std::tuple<int, int, int, int>, bool> sendable;
    auto allowed = [&](const Row& r) {
        if (!kFaults[r[6]].kind && r[7] != 0) return false;  // no fault has no place
        const auto key = std::make_tuple(r[0], r[1], r[5], r[6]);
        auto it = sendable.find(key);
        if (it == sendable.end()) it = sendable.emplace(key, Sendable(build(r))).first;
        return it->second;
    };
    // The road, the duplex mode and a fault's side act together: a multifeed on the rear
    // reaches a finished front only where the mode and the decoding let it.
    const std::vector<Row> rows = CoveringRows({Size(kRoads), Size(kSources), Size(kColours), Size(kDpis),
                                                Size(kWidths), Size(kShapes), Size(kFaults), Size(kPlaces)},
                                               allowed, {{0, 1, 6}});
    std::vector<Case> cases;
    for (const Row& r : rows) cases.push_back(build(r));
    return cases;
}

std::vector<JobShape> ShortSheetJobs()
{
    const Colour& lineart = kColours[0];
    const Colour& gray = kColours[1];
    const Colour& colour = kColours[2];
    const Width* width = &kWidths[0];
    const Shape* shortSheets = &kShapes[1];
    const Fault* none = &kFaults[0];
    const Road* raw = &kRoads[0];
    auto shape = [&](const char* name, const Road* road, int source, const Colour& c, int dpi, int sheets) {
        return JobShape{name, Case{road, source, &c, dpi, width, shortSheets, none, Place::kStart, sheets}};
    };
    return {
        shape("RawSimplexGray", raw, kSimplex, gray, 300, kSheets),
        shape("RawDuplexMode0Gray", raw, 0, gray, 300, kSheets),
        shape("RawDuplexMode3Colour", raw, 3, colour, 300, kSheets),
        shape("RawDuplexMode6Gray", raw, 6, gray, 300, kSheets),
        shape("DriverJpegSimplexGray", &kRoads[1], kSimplex, gray, 300, kSheets),
        shape("BackendJpegDuplexMode6Gray", &kRoads[2], 6, gray, 300, kSheets),
        shape("RawSimplexLineart", raw, kSimplex, lineart, 300, kSheets),
        shape("RawSimplexColourScaled", raw, kSimplex, colour, 150, kSheets),
        shape("RawSimplexGrayBatch", raw, kSimplex, gray, 200, 5),
    };
}

}  // namespace road
