// The answers of a scanner that size a buffer, a loop, an option range or an allocation,
// declared once with where they lie, their width and the bound the code checks them
// against; the rows of the lying-answers table are made from these declarations: each
// field at 0, 1, the largest value of its width and just past its checked bound, each as
// the emulator states it.
#pragma once

#include <sane/sane.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace lying {

// Where the device gives the field, and so how the emulator states a lie in it.
enum class Answer {
    kInquiry,    // inquiry bytes from `at`, big-endian (`inquiry N=V`)
    kLongPages,  // inquiry bytes from `at` within the long-page table the inquiry points to
    kNvmLength,  // the NVM block's length word, of the block version `at` (`nvm length=`)
    kNvmVersion, // the NVM block's version byte (`nvm version=`)
    kDuplex,     // the duplex transfer record: `duplex_mode` (at 0) or `demux` (at 1)
    kImage,      // a page value of the image-information answer and the page's end (`image`)
};

// What a lie must give.
enum class Gives {
    kHonestPage,  // the honest device's page in the same mode over the same area, byte for byte
    kSheetPage,   // a whole page of an area cut to the sheet (17 x 240 in), with the cut's log line
    kPageCap,     // the area cut to the sheet, and in Color at the highest resolution a page past
                  // the page buffer: sane_start ends "Out of memory" with the cap's log line
    kAreaPage,    // a whole page of the area the lie offers (not the honest area)
    kReadable,    // a page or a readable status: what it must give is not settled
    kOpenStatus,  // the open ends in `status`
    kPageStatus,  // the page ends in `status` (at its start or while read)
};

struct Expect {
    Gives gives;
    SANE_Status status = SANE_STATUS_GOOD;
};

struct Field {
    const char* name;
    Answer answer;
    unsigned at;
    unsigned width;       // bytes
    std::vector<int64_t> checked = {}; // the largest values the code takes as they are (its bounds)
    bool area = false;    // it sizes the scan area: its rows scan the area the scanner offers
    Expect (*gives)(uint64_t value) = nullptr;  // what each value gives; none: the honest page
    std::vector<uint64_t> also = {};  // values of a lie that the extremes and bounds miss
};

const std::vector<Field>& Fields();

// One row: a profile whose device lies, and what a scan of it is made with.
struct Row {
    std::string name;
    std::string device;   // keys of the device statement
    std::string lie;      // the profile's statements after the device line
    bool jpeg = false;    // the device sends its pages as JPEG
    unsigned mode = 0;    // the page's mode: this entry of the mode list, turning with the rows
    bool wholeArea = true;  // scan the area the scanner offers (else an inch of it)
    // A road of its own: the source, mode, resolution and area (mm, square) the page is
    // scanned with and the sheet it is scanned from, where not the defaults above.
    std::string source, modeName, sheet;
    int dpi = 0;
    double areaMm = 0;
    bool fullWidth = false;  // areaMm is the length only: the width is the scanner's
    Expect expect{Gives::kHonestPage};  // of a field's row
    // A road row's de-multiplexing answers, whose outcome DemuxSizing names: the duplex
    // mode (-1: none stated), the unit and the line bound in lines.
    int duplexMode = -1;
    unsigned demux = 0, lineBound = 0;
    // The row runs once more with a sane_cancel while it goes: one row of a group or so,
    // which keeps the table's time down.
    bool cancelRun = false;
};

inline void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// Every field at each of its values.
std::vector<Row> FieldRows();

// Lies in several fields at once that a single field does not reach.
std::vector<Row> CombinedRows();

// The duplex record on the de-multiplexed road: each duplex mode with de-multiplexing
// units from one line to past the page and the largest word, with the line bound at its
// default and largest, over small and large pages; the units near the page are those
// that left the I/O pipe too small for one transfer.
std::vector<Row> DuplexRoadRows();

// Duplex modes, de-multiplexing units, line bounds, resolutions and modes in pairs: every
// duplex mode with units and line bounds whose least common multiples stay within a page or
// pass it by far (past 32 bits over a wide colour line), turning through the pages; the
// long unit of a long page, which must scan with memory that follows the page.
std::vector<Row> DemuxPairRows();

// What a de-multiplexed job of the row's unit and line bound gives on a page of `lines`
// lines (the lines the page asks for, which the device may scan a line or two more of, and
// pads to whole line bounds): a job whose unit is longer than the page, or whose transfer
// would be past both sides' pages, is refused for that reason (the driver's log line
// "The job is refused: <reason>"), the first that holds; any other scans the honest page.
// *reasons: those a refusal may give.
enum class Sizing { kRuns, kRefused, kEither };
constexpr const char* kUnitPastThePage = "the device's de-multiplexing unit is longer than the page";
constexpr const char* kTransferPastThePages =
    "the device's line and de-multiplexing bounds make a transfer past both sides' pages";
Sizing DemuxSizing(const Row& row, uint64_t lines, std::vector<std::string>* reasons = nullptr);
// The row's job may be refused on the page its road asks for (a few lines either way).
bool MayBeRefused(const Row& row);

// Flatbed claims at base resolutions that make every unit an inch or half of one,
// scanned whole on the flatbed.
std::vector<Row> FlatbedClaimRows();

// The image-read faults whose sense comes in each response code.
struct SenseRow {
    std::string name;
    std::string fault;  // the fault's statement with its response code
    uint8_t response;
    std::string reference;  // the same fault in the fixed format the driver reads
    bool cuts;              // the fault ends the page where it fires: never a whole page
    bool cancelRun;         // runs once more with a sane_cancel (Row::cancelRun)
};

std::vector<SenseRow> SenseRows();

// True when the driver reads sense data of this response code (fixed or descriptor format).
bool ReadableResponse(uint8_t response);

}  // namespace lying
