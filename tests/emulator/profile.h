// The scenario of an emulator run: which devices are on the bus, the sheets in each
// feeder and the faults to inject. Read from a plain-text profile (see README.md here).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/pages/page_render.h"

namespace pelvox::emulator {

// Where in the exchange a fault fires. kAny matches every command.
enum class FaultSite { kAny, kReserve, kRead, kRelease, kMediaCheck, kSend, kCommand };

enum class FaultAction {
    kSense,          // check condition with the given sense
    kReadMark,       // sense raised by the image read that reaches `offset` of a side
    kEndMark,        // replaces the end-of-page code of a side (blank, EOS, EOP+multifeed)
    kStatusByte,     // status byte other than 0 or 2
    kCtrlIdStatus,   // status block with a wrong control ID
    kCtrlIdData,     // answer data with a wrong control ID
    kShortData,      // only `bytes` of the data phase arrive
    kHang,           // nothing arrives after the command
    kPause,          // the command waits until the file `until` exists, then runs as usual
    kZeroLength,     // bulk-in transfers that return 0 bytes with success
    kUsbError,       // a libusb error on an endpoint
    kDisconnect,     // the device leaves the bus
    kThrow,          // the transfer throws std::bad_alloc, as a stand-in that ran out of memory would
    kJpegBplZero, kJpegTall, kJpegTruncate, kJpegCorrupt,
    kJpegShort, kJpegGray,  // the stream holds fewer lines, or one colour, of the page it reports
};

struct Fault {
    std::string name;
    FaultAction action = FaultAction::kSense;
    FaultSite site = FaultSite::kAny;
    int opcode = -1;      // kCommand: this opcode only
    int code = -1;        // data-type code of a read or send, -1 any
    int sheet = 0;        // 1-based sheet, 0 any
    int side = -1;        // 0 front, 1 rear, -1 any
    int64_t offset = 0;   // byte offset within the side (kReadMark)
    int count = 1;        // firings left; 0 = unlimited
    int after = 0;        // matches to let pass first
    int matches = 0;      // matches so far, let pass or fired
    uint8_t senseKey = 0;
    uint16_t ascq = 0;
    uint8_t responseCode = 0x70;
    bool cutsData = true;  // kReadMark: the side's data end at the mark
    uint8_t statusValue = 1;
    uint32_t bytes = 0;    // kShortData: bytes that arrive; kZeroLength: empty transfers (0 = 3)
    int usbError = 0;      // kUsbError: LIBUSB_ERROR_* value
    std::string endpoint;  // kUsbError: control, bulk_in, bulk_out, interrupt, any
    std::string until;     // kPause: the file whose creation lets the command go on
};

// Counts one match of a fault: false while its `after` matches pass or when it is used up.
inline bool TakeFault(Fault& f)
{
    if (f.count < 0) return false;
    ++f.matches;
    if (f.after > 0) { --f.after; return false; }
    if (f.count > 0 && --f.count == 0) f.count = -1;
    return true;
}

inline bool FaultLive(const Fault& f) { return f.count >= 0; }

struct SheetDesign {
    pages::ContentChoice front;
    pages::ContentChoice rear;
    bool duplex = true;       // a simplex sheet has a white rear
    int64_t length = -1;      // in 1/300 inch; -1 = exactly the window's length
    int64_t rearLength = -1;  // -1 = as the front
    uint32_t eofLines = 0;    // a long page sends an end-of-file mark every this many lines
};

struct EndpointLayout {
    uint8_t address;
    uint8_t attributes;
};

enum class JpegStyle { kNone, kJfif, kBare, kHeader };

struct DeviceProfile {
    uint16_t vid = 0;
    uint16_t pid = 0;
    std::string serial;
    bool serialDescriptor = true;  // false: the device descriptor names no serial string
    std::string manufacturer = "PELVOX";
    std::string product = "pelvox_lima";
    std::string firmware = "0100";
    uint8_t bus = 1;
    uint8_t address = 0;      // 0 = numbered in order
    uint8_t configValue = 1;
    bool configUnset = false; // get_configuration reports 0 until set
    std::vector<EndpointLayout> endpoints{{0x81, 0x02}, {0x02, 0x02}, {0x83, 0x03}};
    int openError = 0;
    int claimError = 0;
    int busyClaim = 0;        // this claim of the interface (1 the first) answers busy
    int stringError = 0;
    int descriptorError = 0;
    int nvmVersion = 2;
    int nvmLengthOverride = -1;
    int nvmVersionOverride = -1;
    int duplexMode = -1;      // -1: 7 with on-board JPEG, else 0 (resolved by the parser)
    uint16_t demux = 16;
    JpegStyle jpeg = JpegStyle::kNone;
    bool calibrationNeeded = true;
    uint8_t calibrationFlags = 0x01;
    uint16_t calibrationTargets[3] = {200, 200, 200};
    uint8_t lampState = 1;    // 0 off, 1 ready, 2 warming up
    int warmPolls = 0;        // lamp reports warming up this many times, then ready
    int calibrationPolls = 2;      // a started service calibration reports busy this many times
    uint32_t calibrationPasses = 1;  // service calibrations still needed before the first
    bool imprinter = false;
    bool older = false;       // the older model: no imprinter records, no interrupt endpoint
    bool gamma16 = false;
    uint32_t ppm = 0;         // pages per minute; 0 = as fast as possible
    uint32_t delayMicros = 0; // extra delay before each image transfer
    std::map<int, uint8_t> inquiryPokes;
    int inquiryLength = 265;
    // Page values reported in place of the true ones (`image` keys width, height, size,
    // bpl, mode, dri): in the sense of a page's end and the image-information answer.
    std::map<std::string, uint32_t> imageValues;
    std::vector<SheetDesign> sheets;
    std::vector<Fault> faults;
    std::vector<std::vector<uint8_t>> buttonReports;
};

struct Profile {
    int listError = 0;  // libusb_get_device_list answers this error
    std::vector<DeviceProfile> devices;
};

// Parses a profile; on error returns false and sets *error to "line N: reason".
bool ParseProfile(const std::string& text, uint16_t defaultVid, uint16_t defaultPid, Profile* out,
                  std::string* error);

// The scenario used when no profile is named: one reference scanner with a few duplex sheets.
std::string DefaultProfileText();

}  // namespace pelvox::emulator
