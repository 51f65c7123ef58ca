// Profile parsing: one statement a line, a keyword followed by key=value words.
#include "tests/emulator/profile.h"

#include <libusb-1.0/libusb.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "tests/emulator/profile_refusals.h"

namespace pelvox::emulator {
namespace {

// One line taken apart. `args` is a sorted map, so the parsers below handle keys in alphabetical
// order, whatever their order in the text, and a key given twice keeps its last value.
struct Statement {
    std::string keyword;
    std::vector<std::string> words;           // words without '='
    std::map<std::string, std::string> args;  // key=value words
};

Statement Split(const std::string& line)
{
    Statement s;
    std::istringstream in(line);
    in >> s.keyword;
    std::string w;
    while (in >> w) {
        // The first '=' divides key from value, so a value may hold more of them: `until=/tmp/a=b`
        // gives the key `until` and the value `/tmp/a=b`.
        const size_t eq = w.find('=');
        if (eq == std::string::npos) s.words.push_back(w);
        else s.args[w.substr(0, eq)] = w.substr(eq + 1);
    }
    return s;
}

// Base 0 lets the prefix choose the base: `16` and `0x10` both give 16, while `010` is octal and
// gives 8.
int64_t Number(const std::string& v)
{
    char* end = nullptr;
    const long long n = std::strtoll(v.c_str(), &end, 0);
    // The empty text needs its own test, because strtoll then stops at the terminator and *end is
    // 0, as after a good number. Trailing characters, as in `12x`, leave *end nonzero.
    if (v.empty() || *end) throw std::runtime_error("not a number: " + v);
    return n;
}

int UsbError(const std::string& v)
{
    static const std::map<std::string, int> kErrors = {
        {"io", LIBUSB_ERROR_IO}, {"pipe", LIBUSB_ERROR_PIPE}, {"no_device", LIBUSB_ERROR_NO_DEVICE},
        {"timeout", LIBUSB_ERROR_TIMEOUT}, {"busy", LIBUSB_ERROR_BUSY}, {"access", LIBUSB_ERROR_ACCESS},
        {"not_found", LIBUSB_ERROR_NOT_FOUND}, {"overflow", LIBUSB_ERROR_OVERFLOW},
        {"no_mem", LIBUSB_ERROR_NO_MEM}, {"ok", 0}};
    const auto it = kErrors.find(v);
    if (it == kErrors.end()) throw std::runtime_error("unknown libusb error: " + v);
    return it->second;
}

pages::ContentChoice Content(const std::string& v, uint32_t salt)
{
    pages::ContentChoice c;
    c.salt = salt;
    if (!pages::ParseContent(v, &c)) throw std::runtime_error("unknown content: " + v);
    return c;
}

// What a fault name stands for before its arguments: ParseFault copies the row into a Fault, and
// key=value words then replace single fields.
struct NamedFault {
    const char* name;
    FaultAction action;
    FaultSite site;
    uint8_t key;
    uint16_t ascq;
    bool cuts;
};

// The `sense` row leaves key and code at 0 for `key` and `asc` to fill in. Only multifeed and skew
// have `cuts` false, which `cuts=1` changes for one fault. A new row needs a name of its own,
// since the lookup keeps the last match.
const NamedFault kNamedFaults[] = {
    {"jam", FaultAction::kSense, FaultSite::kRead, 0, 0x8001, true},
    {"cover_open", FaultAction::kSense, FaultSite::kReserve, 0, 0x8002, true},
    {"no_paper", FaultAction::kSense, FaultSite::kReserve, 0, 0x8003, true},
    {"multifeed", FaultAction::kSense, FaultSite::kRead, 0, 0x8005, false},
    {"skew", FaultAction::kSense, FaultSite::kRead, 0, 0x801C, false},
    {"next_page_missed", FaultAction::kSense, FaultSite::kReserve, 0, 0x801D, true},
    {"staple", FaultAction::kSense, FaultSite::kRead, 0, 0x8025, true},
    {"pickup", FaultAction::kSense, FaultSite::kReserve, 0, 0x8015, true},
    {"busy", FaultAction::kSense, FaultSite::kAny, 0, 0x9000, true},
    {"locked", FaultAction::kSense, FaultSite::kAny, 0, 0x1504, true},
    {"nvm_write_error", FaultAction::kSense, FaultSite::kSend, 0, 0x4403, true},
    {"hw_cancel", FaultAction::kSense, FaultSite::kRead, 11, 0, true},
    {"warmup", FaultAction::kSense, FaultSite::kAny, 2, 0, true},
    {"handshake", FaultAction::kSense, FaultSite::kAny, 3, 0, true},
    {"sense", FaultAction::kSense, FaultSite::kAny, 0, 0, true},
    {"blank", FaultAction::kEndMark, FaultSite::kRead, 0, 0x8021, true},
    {"eos", FaultAction::kEndMark, FaultSite::kRead, 0, 0x8026, true},
    {"eop_multifeed", FaultAction::kEndMark, FaultSite::kRead, 0, 0x8016, true},
    {"ctrlid", FaultAction::kCtrlIdStatus, FaultSite::kAny, 0, 0, true},
    {"status", FaultAction::kStatusByte, FaultSite::kAny, 0, 0, true},
    {"short", FaultAction::kShortData, FaultSite::kAny, 0, 0, true},
    {"hang", FaultAction::kHang, FaultSite::kAny, 0, 0, true},
    {"pause", FaultAction::kPause, FaultSite::kAny, 0, 0, true},
    {"zlp", FaultAction::kZeroLength, FaultSite::kAny, 0, 0, true},
    {"usb", FaultAction::kUsbError, FaultSite::kAny, 0, 0, true},
    {"disconnect", FaultAction::kDisconnect, FaultSite::kAny, 0, 0, true},
    {"throw", FaultAction::kThrow, FaultSite::kAny, 0, 0, true},
    {"jpeg_bpl0", FaultAction::kJpegBplZero, FaultSite::kRead, 0, 0, true},
    {"jpeg_tall", FaultAction::kJpegTall, FaultSite::kRead, 0, 0, true},
    {"jpeg_truncate", FaultAction::kJpegTruncate, FaultSite::kRead, 0, 0, true},
    {"jpeg_corrupt", FaultAction::kJpegCorrupt, FaultSite::kRead, 0, 0, true},
    {"jpeg_short", FaultAction::kJpegShort, FaultSite::kRead, 0, 0, true},
    {"jpeg_gray", FaultAction::kJpegGray, FaultSite::kRead, 0, 0, true},
};

// kCommand has no name here: it needs an opcode, so `cmd` sets both together.
FaultSite Site(const std::string& v)
{
    static const std::map<std::string, FaultSite> kSites = {
        {"any", FaultSite::kAny}, {"reserve", FaultSite::kReserve}, {"read", FaultSite::kRead},
        {"release", FaultSite::kRelease}, {"media", FaultSite::kMediaCheck}, {"send", FaultSite::kSend}};
    const auto it = kSites.find(v);
    if (it == kSites.end()) throw std::runtime_error("unknown fault site: " + v);
    return it->second;
}

// Builds a fault in three steps: the named row's defaults, the arguments over them, then the
// adjustments that depend on both.
Fault ParseFault(const Statement& s)
{
    if (s.words.empty()) throw std::runtime_error("fault needs a name");
    const NamedFault* named = nullptr;
    for (const NamedFault& n : kNamedFaults)
        if (s.words[0] == n.name) named = &n;
    if (!named) throw std::runtime_error("unknown fault: " + s.words[0]);
    Fault f;
    f.name = named->name;
    f.action = named->action;
    f.site = named->site;
    f.senseKey = named->key;
    f.ascq = named->ascq;
    f.cutsData = named->cuts;
    // Keys come in alphabetical order, so `cmd` follows `at` and replaces its site when both are
    // given. `side` takes front, rear or a number, with front as 0 and rear as 1.
    for (const auto& [k, v] : s.args) {
        if (k == "at") f.site = Site(v);
        else if (k == "cmd") { f.site = FaultSite::kCommand; f.opcode = static_cast<int>(Number(v)); }
        else if (k == "code") f.code = static_cast<int>(Number(v));
        else if (k == "sheet") f.sheet = static_cast<int>(Number(v));
        else if (k == "side") f.side = v == "front" ? 0 : v == "rear" ? 1 : static_cast<int>(Number(v));
        else if (k == "offset") f.offset = Number(v);
        else if (k == "count") f.count = static_cast<int>(Number(v));
        else if (k == "after") f.after = static_cast<int>(Number(v));
        else if (k == "key") f.senseKey = static_cast<uint8_t>(Number(v));
        else if (k == "asc") f.ascq = static_cast<uint16_t>(Number(v));
        else if (k == "response") f.responseCode = static_cast<uint8_t>(Number(v));
        else if (k == "cuts") f.cutsData = Number(v) != 0;
        else if (k == "value") f.statusValue = static_cast<uint8_t>(Number(v));
        else if (k == "bytes") f.bytes = static_cast<uint32_t>(Number(v));
        else if (k == "error") f.usbError = UsbError(v);
        else if (k == "endpoint") f.endpoint = v;
        else if (k == "until") f.until = v;
        else if (k == "where") {
            // `where` picks between two actions that share the name ctrlid, so it is refused for
            // other faults, whose action it would overwrite.
            if (f.name != "ctrlid" || (v != "status" && v != "data")) throw std::runtime_error("where is status or data, for ctrlid");
            f.action = v == "status" ? FaultAction::kCtrlIdStatus : FaultAction::kCtrlIdData;
        } else throw std::runtime_error("unknown fault key: " + k);
    }
    // Runs after the arguments, as `at` and `code` can both change the outcome. `multifeed code=0`
    // becomes a read mark; with `code=0x80`, or moved by `at=reserve`, it stays a plain sense.
    if (f.action == FaultAction::kSense && f.site == FaultSite::kRead && f.code <= 0) f.action = FaultAction::kReadMark;
    if (f.action == FaultAction::kPause && f.until.empty()) throw std::runtime_error("pause needs until=FILE");
    // A `usb` fault that names no endpoint applies to any, and one whose error is 0 gets
    // LIBUSB_ERROR_IO, so it always carries a failure.
    if (f.action == FaultAction::kUsbError && f.endpoint.empty()) f.endpoint = "any";
    if (f.action == FaultAction::kUsbError && f.usbError == 0) f.usbError = LIBUSB_ERROR_IO;
    return f;
}

// Both halves are read in base 16 with or without 0x, unlike Number: `81:02` gives address 0x81
// and attributes 0x02, a bulk-in endpoint.
EndpointLayout Endpoint(const std::string& v)
{
    const size_t colon = v.find(':');
    if (colon == std::string::npos) throw std::runtime_error("endpoint is ADDRESS:ATTRIBUTES in hex: " + v);
    return {static_cast<uint8_t>(std::strtoul(v.substr(0, colon).c_str(), nullptr, 16)),
            static_cast<uint8_t>(std::strtoul(v.substr(colon + 1).c_str(), nullptr, 16))};
}

// Writes only the fields whose keys are present, so what `d` held before stays for the rest.
// `repeat` goes out separately, since it is no property of one device.
void ApplyDevice(const Statement& s, DeviceProfile& d, int* repeat)
{
    for (const auto& [k, v] : s.args) {
        if (k == "vid") d.vid = static_cast<uint16_t>(Number(v));
        else if (k == "pid") d.pid = static_cast<uint16_t>(Number(v));
        else if (k == "serial") d.serial = v;
        else if (k == "serial_string") d.serialDescriptor = Number(v) != 0;
        else if (k == "manufacturer") d.manufacturer = v;
        else if (k == "product") d.product = v;
        else if (k == "firmware") d.firmware = v;
        else if (k == "bus") d.bus = static_cast<uint8_t>(Number(v));
        else if (k == "address") d.address = static_cast<uint8_t>(Number(v));
        else if (k == "config") { d.configValue = static_cast<uint8_t>(Number(v)); }
        else if (k == "config_unset") d.configUnset = Number(v) != 0;
        else if (k == "endpoints") {
            // The list replaces the whole layout rather than adding to it, and an empty value
            // leaves the device with no endpoints.
            d.endpoints.clear();
            std::istringstream in(v);
            std::string ep;
            while (std::getline(in, ep, ',')) if (!ep.empty()) d.endpoints.push_back(Endpoint(ep));
        } else if (k == "open") d.openError = UsbError(v);
        else if (k == "claim") d.claimError = UsbError(v);
        else if (k == "busy_claim") d.busyClaim = static_cast<int>(Number(v));
        else if (k == "strings") d.stringError = UsbError(v);
        else if (k == "descriptor") d.descriptorError = UsbError(v);
        else if (k == "nvm") d.nvmVersion = static_cast<int>(Number(v));
        else if (k == "duplex_mode") d.duplexMode = static_cast<int>(Number(v) & 0xFF);
        else if (k == "demux") d.demux = static_cast<uint16_t>(Number(v));
        else if (k == "jpeg") {
            if (v == "none") d.jpeg = JpegStyle::kNone;
            else if (v == "jfif") d.jpeg = JpegStyle::kJfif;
            else if (v == "bare") d.jpeg = JpegStyle::kBare;
            else if (v == "header") d.jpeg = JpegStyle::kHeader;
            else throw std::runtime_error("jpeg is none, jfif, bare or header");
        } else if (k == "calibration") d.calibrationNeeded = v != "none";
        else if (k == "calibration_flags") d.calibrationFlags = static_cast<uint8_t>(Number(v));
        else if (k == "targets") {
            std::istringstream in(v);
            std::string t;
            // Reads at most three values, and a shorter list leaves the later targets as they
            // were: `5,6` sets the first two.
            for (int i = 0; i < 3 && std::getline(in, t, ','); ++i) d.calibrationTargets[i] = static_cast<uint16_t>(Number(t));
        } else if (k == "lamp") d.lampState = v == "off" ? 0 : v == "warm" ? 2 : v == "ready" ? 1 : static_cast<uint8_t>(Number(v));
        else if (k == "warm_polls") d.warmPolls = static_cast<int>(Number(v));
        else if (k == "calibration_polls") d.calibrationPolls = static_cast<int>(Number(v));
        else if (k == "calibration_passes") d.calibrationPasses = static_cast<uint32_t>(Number(v));
        else if (k == "imprinter") d.imprinter = Number(v) != 0;
        else if (k == "older") {
            d.older = Number(v) != 0;
            // `older` sorts after `endpoints` and `imprinter`, so it overrides both wherever they
            // stand on the line. The device keeps one bulk-in endpoint, 0x81, and one bulk-out
            // endpoint, 0x02. Renaming one of these keys can change which wins.
            if (d.older) {
                d.imprinter = false;
                d.endpoints = {{0x81, 0x02}, {0x02, 0x02}};
            }
        }
        else if (k == "gamma16") d.gamma16 = Number(v) != 0;
        else if (k == "ppm") d.ppm = static_cast<uint32_t>(Number(v));
        else if (k == "delay_us") d.delayMicros = static_cast<uint32_t>(Number(v));
        else if (k == "repeat") *repeat = static_cast<int>(Number(v));
        else throw std::runtime_error("unknown device key: " + k);
    }
}

void ApplySheets(const Statement& s, DeviceProfile& d)
{
    int count = 1;
    uint32_t salt = 0;
    // Looked up ahead of the loop, because `front` and `rear` sort before `salt` and their content
    // needs it; the loop then only has to accept the key.
    if (s.args.count("salt")) salt = static_cast<uint32_t>(Number(s.args.at("salt")));
    SheetDesign sheet;
    sheet.front = Content("pattern", salt);
    sheet.rear = Content("pattern", salt);
    for (const auto& [k, v] : s.args) {
        if (k == "count") count = static_cast<int>(Number(v));
        else if (k == "sides") {
            if (v != "duplex" && v != "simplex") throw std::runtime_error("sides is simplex or duplex");
            sheet.duplex = v == "duplex";
        } else if (k == "front") sheet.front = Content(v, salt);
        else if (k == "rear") sheet.rear = Content(v, salt);
        else if (k == "length") sheet.length = v == "full" ? -1 : Number(v);
        else if (k == "rear_length") sheet.rearLength = v == "full" ? -1 : Number(v);
        else if (k == "eof_lines") sheet.eofLines = static_cast<uint32_t>(Number(v));
        else if (k != "salt") throw std::runtime_error("unknown sheets key: " + k);
    }
    // Comes after the loop, so a simplex sheet gets a white rear even when `rear` was given.
    if (!sheet.duplex) sheet.rear = Content("white", salt);
    // Checked before the cast to size_t, which would turn -1 into a huge count. A count of 0 is
    // accepted and adds nothing.
    if (count < 0 || count > 100000) throw std::runtime_error("sheet count out of range");
    d.sheets.insert(d.sheets.end(), static_cast<size_t>(count), sheet);
}

}  // namespace

// Works in three passes: the lines are read into `p`, each device then gets its default duplex
// mode and its combination check, and repeats are last expanded into a new Profile with serial
// numbers and addresses. *out is written only at the end, so a failed parse leaves the caller's
// profile as it was.
bool ParseProfile(const std::string& text, uint16_t defaultVid, uint16_t defaultPid, Profile* out,
                  std::string* error)
{
    Profile p;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    std::vector<int> repeats;
    std::vector<int> deviceLines;
    try {
        while (std::getline(in, line)) {
            ++lineNo;
            // A '#' starts a comment anywhere in the line, so no value can contain one. Lines left
            // empty still count in lineNo.
            const size_t hash = line.find('#');
            if (hash != std::string::npos) line.resize(hash);
            const Statement s = Split(line);
            if (s.keyword.empty()) continue;
            if (s.keyword == "bus") {
                for (const auto& [k, v] : s.args) {
                    if (k == "list_error") p.listError = UsbError(v);
                    else throw std::runtime_error("unknown bus key: " + k);
                }
                continue;
            }
            if (s.keyword == "device") {
                DeviceProfile d;
                d.vid = defaultVid;
                d.pid = defaultPid;
                int repeat = 1;
                ApplyDevice(s, d, &repeat);
                if (repeat < 1 || repeat > 1000) throw std::runtime_error("repeat out of range");
                // `devices`, `repeats` and `deviceLines` grow together and share one index, which
                // the passes after the loop rely on.
                p.devices.push_back(d);
                repeats.push_back(repeat);
                deviceLines.push_back(lineNo);
                continue;
            }
            if (p.devices.empty()) throw std::runtime_error(s.keyword + " before any device");
            // Every statement from here on belongs to the device declared last above it.
            DeviceProfile& d = p.devices.back();
            if (s.keyword == "inquiry") {
                for (const auto& [k, v] : s.args) {
                    if (k == "length") d.inquiryLength = static_cast<int>(Number(v));
                    else {
                        // A key other than `length` is a byte offset: `36=0x20` makes byte 36 of
                        // the inquiry 0x20. Pokes of several statements add up, and a later
                        // statement wins for the same byte.
                        const int64_t at = Number(k);
                        if (at < 0 || at > 511) throw std::runtime_error("inquiry byte out of range: " + k);
                        d.inquiryPokes[static_cast<int>(at)] = static_cast<uint8_t>(Number(v));
                    }
                }
            } else if (s.keyword == "nvm") {
                for (const auto& [k, v] : s.args) {
                    if (k == "length") d.nvmLengthOverride = static_cast<int>(Number(v));
                    else if (k == "version") d.nvmVersionOverride = static_cast<int>(Number(v));
                    else throw std::runtime_error("unknown nvm key: " + k);
                }
            } else if (s.keyword == "image") {
                for (const auto& [k, v] : s.args) {
                    // Values are kept under their key's text, so a misspelt key would go unnoticed
                    // without this test.
                    if (k != "width" && k != "height" && k != "size" && k != "bpl" && k != "mode" && k != "dri")
                        throw std::runtime_error("unknown image key: " + k);
                    d.imageValues[k] = static_cast<uint32_t>(Number(v));
                }
            } else if (s.keyword == "sheets") {
                ApplySheets(s, d);
            } else if (s.keyword == "fault") {
                d.faults.push_back(ParseFault(s));
            } else if (s.keyword == "button") {
                std::vector<uint8_t> report;
                for (const std::string& w : s.words) report.push_back(static_cast<uint8_t>(std::strtoul(w.c_str(), nullptr, 16)));
                // Reports are 8 bytes: `button 01 02` is filled up with six zeros, and words past
                // the eighth are dropped.
                report.resize(8, 0);
                d.buttonReports.push_back(report);
            } else {
                throw std::runtime_error("unknown statement: " + s.keyword);
            }
        }
    } catch (const std::exception& e) {
        if (error) *error = "line " + std::to_string(lineNo) + ": " + e.what();
        return false;
    }
    // Waits until all lines are read, since statements after the `device` line still change the
    // device. The duplex mode is settled first, so that RefusedCombination sees the final one; its
    // refusal is reported at the `device` line.
    for (size_t i = 0; i < p.devices.size(); ++i) {
        DeviceProfile& d = p.devices[i];
        // Raw duplex pages come front then rear in each read pair; on-board JPEG sides
        // alternate, the transfer mode such a device answers by default.
        if (d.duplexMode < 0) d.duplexMode = d.jpeg == JpegStyle::kNone ? 0 : 7;
        const std::string why = RefusedCombination(d);
        if (!why.empty()) {
            if (error) *error = "line " + std::to_string(deviceLines[i]) + ": " + why;
            return false;
        }
    }
    // Expand repeated devices after their whole description is known.
    Profile expanded;
    expanded.listError = p.listError;
    for (size_t i = 0; i < p.devices.size(); ++i) {
        for (int r = 0; r < repeats[i]; ++r) {
            DeviceProfile d = p.devices[i];
            // A repeated device gets numbered serials: `serial=A repeat=2` gives A-1 and A-2,
            // while a single one keeps A.
            if (repeats[i] > 1) d.serial += "-" + std::to_string(r + 1);
            expanded.devices.push_back(d);
        }
    }
    uint8_t next = 2;
    // The counter moves on for each device, even one with its own address, so defaults follow the
    // position: the third device gets serial PVX100004 and address 4 when it names neither.
    // Address 0 counts as unset. After 127, the highest USB address, the counter returns to 2.
    for (DeviceProfile& d : expanded.devices) {
        if (d.serial.empty()) d.serial = "PVX" + std::to_string(100000 + next);
        if (d.address == 0) d.address = next;
        next = static_cast<uint8_t>(next == 127 ? 2 : next + 1);
    }
    *out = expanded;
    return true;
}

// Names no vid or pid, so the defaults given to ParseProfile apply, and the single device gets
// address 2.
std::string DefaultProfileText()
{
    return "device serial=PVX0A01-0001\n"
           "sheets count=3 sides=duplex front=text rear=gradient\n";
}

}  // namespace pelvox::emulator
