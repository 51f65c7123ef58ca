// Fixed records of the emulated scanner: inquiry data, NVM block and tags, sense data.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/emulator/profile.h"

namespace pelvox::emulator {

constexpr size_t kSenseSize = 44;

// A small record as the device answers it: the control ID, 1 and its length, then zeros.
std::vector<uint8_t> ShortRecord(uint16_t ctrl, size_t size);

// Inquiry page 0 as the device sends it (the length field in bytes 3-4 may be poked to
// differ from the bytes held, to test hosts against malformed answers).
std::vector<uint8_t> BuildInquiry(const DeviceProfile& profile);

// The feeder's width as the inquiry reports it, in 1/300 inch.
uint32_t FeederWidth(const DeviceProfile& profile);

// The long-page table entry (inquiry offset word 48-49: a count, then entries of a
// description, the resolution / 10 and a length in lines at that resolution) that holds a
// scan at `res` dpi: the lowest resolution at or above it, else the highest (so `res` 0
// gives the lowest). Entries of resolution 0, and any part of the table past the
// inquiry's end, are passed over; resolution 0 comes back when no entry is left.
struct LongPageEntry {
    uint32_t res = 0;
    uint32_t lines = 0;
};
LongPageEntry LongPageEntryFor(const std::vector<uint8_t>& inquiry, uint32_t res);

// Values that sense data carry besides the code.
struct SenseValues {
    uint32_t info = 0;
    uint32_t width = 0, height = 0, size = 0, bytesPerLine = 0, scanMode = 0;
    uint16_t dri = 0;
};

struct Sense {
    uint8_t responseCode = 0x70;
    uint8_t key = 0;
    uint16_t ascq = 0;
    SenseValues values;
};

// The page values a device reports: the true ones, but for those the profile's `image`
// statement gives.
SenseValues ReportedImage(const std::map<std::string, uint32_t>& lies, SenseValues values);

// The 44 bytes of a request sense. Response codes 0x72 and 0x73 (bit 7 aside) lay them out
// in descriptor format, with the information in a descriptor and no image values; any
// other code in the fixed format.
std::vector<uint8_t> BuildSense(const Sense& sense);

// The device's non-volatile memory: the whole block in its wire form (version 1: 132
// bytes, version 2: 262 bytes, big-endian fields) and the tag values.
class NvmStore {
public:
    NvmStore(int version, const std::string& serial);
    // Block as read with code 0x0069; bytes 0-1 get the control ID.
    std::vector<uint8_t> Block(uint16_t ctrlId) const;
    // Applies a code 0x0085 record (header, DTQ word, body); false when malformed.
    bool WriteBlock(const uint8_t* data, size_t size);
    // Tag record as read with code 0x0100 + tag - 1, sized as the host asks.
    std::vector<uint8_t> ReadTag(int tag, uint16_t ctrlId, size_t size) const;
    bool WriteTag(int tag, const uint8_t* data, size_t size);
    int version() const { return version_; }
    uint16_t PowerSavingTime() const;
    uint16_t PowerOffTime() const;
    void SetLengthOverride(int length) { lengthOverride_ = length; }
    void SetVersionOverride(int version) { versionOverride_ = version; }

private:
    size_t FieldOffset(size_t v1Offset) const { return version_ == 1 || v1Offset < 3 ? v1Offset : v1Offset + 1; }
    int version_;
    int lengthOverride_ = -1;
    int versionOverride_ = -1;
    std::vector<uint8_t> block_;
    std::map<int, std::vector<uint8_t>> tags_;
};

}  // namespace pelvox::emulator
