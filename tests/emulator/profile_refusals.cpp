// Combinations of profile statements that no scanner sends.
#include "tests/emulator/profile_refusals.h"

#include <cstdint>
#include <vector>

#include "tests/emulator/device_records.h"
#include "tests/emulator/wire.h"

namespace pelvox::emulator {
namespace {

// Inquiry places of the flatbed claim.
constexpr size_t kDeviceTypeLow = 55;     // low byte of the device-type word 54-55
constexpr uint8_t kFlatbedBits = 0xA0;    // either bit offers the flatbed
constexpr size_t kFlatbedWidth = 18;      // 3 bytes, 1/300 inch
constexpr size_t kFlatbedLength = 21;     // 3 bytes
constexpr size_t kFlatbedResolution = 62; // 2 bytes: highest vertical resolution on the glass

std::string Hex(uint32_t v)
{
    static const char kDigits[] = "0123456789ABCDEF";
    return std::string("0x") + kDigits[(v >> 4) & 15] + kDigits[v & 15];
}

uint32_t Field(const std::vector<uint8_t>& inquiry, size_t at, size_t size)
{
    if (inquiry.size() < at + size) return 0;
    return size == 3 ? GetBe24(&inquiry[at]) : size == 2 ? GetBe16(&inquiry[at]) : inquiry[at];
}

// A flatbed is claimed by the device-type bits together with its size and its vertical
// resolution: the host offers the flatbed by the bits and sizes and checks every flatbed
// scan against them, so a part of the claim gives an area of 0 mm or refused scans.
std::string PartialFlatbedClaim(const DeviceProfile& device)
{
    const std::vector<uint8_t> inquiry = BuildInquiry(device);
    const uint8_t type = static_cast<uint8_t>(Field(inquiry, kDeviceTypeLow, 1));
    struct Part {
        const char* what;
        bool present;
    };
    const Part parts[] = {
        {"device-type bit 0x80 or 0x20 (inquiry 55)", (type & kFlatbedBits) != 0},
        {"flatbed width (inquiry 18-20)", Field(inquiry, kFlatbedWidth, 3) != 0},
        {"flatbed length (inquiry 21-23)", Field(inquiry, kFlatbedLength, 3) != 0},
        {"flatbed vertical resolution (inquiry 62-63)", Field(inquiry, kFlatbedResolution, 2) != 0},
    };
    std::string given, missing;
    for (const Part& p : parts) {
        std::string& list = p.present ? given : missing;
        list += (list.empty() ? "" : ", ") + std::string(p.what);
    }
    if (given.empty() || missing.empty()) return {};
    return "a partial flatbed claim: inquiry 55 is " + Hex(type) + " and it gives the " + given + " but not the " +
           missing;
}

bool SidesInOneStream(int duplexMode) { return duplexMode >= 1 && duplexMode <= 3; }

// Mode 0 (and any mode above 7, which hosts read as 0) sends the sides side by side, a
// read of each per transfer: the host takes one length for both, the front's.
bool SidesInStep(int duplexMode) { return duplexMode == 0 || duplexMode > 7; }

std::string ModeText(int duplexMode) { return "duplex_mode=" + std::to_string(duplexMode); }

std::string PiecesRefused(const DeviceProfile& device)
{
    const char* why = device.duplexMode == 6   ? "that mode's end-of-file mark is its switch to the other side"
                      : device.duplexMode == 7 ? "that mode's host files every end-of-file mark under the front side"
                                               : nullptr;
    if (!why) return {};
    for (const SheetDesign& sheet : device.sheets)
        if (sheet.eofLines)
            return "eof_lines=" + std::to_string(sheet.eofLines) + " cannot go with " + ModeText(device.duplexMode) +
                   ": " + why + ", so such a scanner sends no pieces";
    return {};
}

// Modes 4 and 5 send the sides as two pages, and the host reads the rear page only as far
// as its front page went.
std::string LongerRearRefused(const DeviceProfile& device)
{
    if (device.duplexMode != 4 && device.duplexMode != 5) return {};
    for (const SheetDesign& sheet : device.sheets)
        if (sheet.length >= 0 && sheet.rearLength > sheet.length)
            return "rear_length=" + std::to_string(sheet.rearLength) + " cannot go with length=" +
                   std::to_string(sheet.length) + " and " + ModeText(device.duplexMode) +
                   ": that mode's host reads a rear page only as far as its front page went, so such a scanner "
                   "sends no rear longer than the front";
    return {};
}

std::string OneStreamRefused(const DeviceProfile& device)
{
    const bool blOneStream = SidesInOneStream(device.duplexMode);
    if (!blOneStream && !SidesInStep(device.duplexMode)) return {};
    const std::string mode = ModeText(device.duplexMode);
    for (const SheetDesign& sheet : device.sheets)
        if (sheet.rearLength >= 0 && sheet.rearLength != sheet.length)
            return "rear_length=" + std::to_string(sheet.rearLength) + " cannot go with " + mode + ": that mode sends " +
                   (blOneStream ? "both sides in one stream" : "both sides in step, a read of each per transfer") +
                   ", of one length";
    if (!blOneStream) return {};
    for (const Fault& f : device.faults)
        if (f.action == FaultAction::kEndMark && f.side == 1)
            return "fault " + f.name + " side=rear cannot go with " + mode +
                   ": that mode's one stream has one end of page, the front's";
    return {};
}

}  // namespace

std::string RefusedCombination(const DeviceProfile& device)
{
    for (auto check : {PiecesRefused, OneStreamRefused, LongerRearRefused, PartialFlatbedClaim}) {
        const std::string why = check(device);
        if (!why.empty()) return why;
    }
    return {};
}

}  // namespace pelvox::emulator
