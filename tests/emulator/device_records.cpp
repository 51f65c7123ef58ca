// Inquiry, NVM and sense records of the emulated scanner, laid out as the host reads them.
#include "tests/emulator/device_records.h"

#include <algorithm>
#include <cstring>

#include "tests/emulator/wire.h"

namespace pelvox::emulator {

// Built with at least four bytes so that the header always fits, then cut or kept at the asked
// size: size 2 returns the control word alone.
std::vector<uint8_t> ShortRecord(uint16_t ctrl, size_t size)
{
    std::vector<uint8_t> r(std::max<size_t>(size, 4), 0);
    PutBe16(&r[0], ctrl);
    r[2] = 1;
    r[3] = static_cast<uint8_t>(size);
    r.resize(size);
    return r;
}
namespace {

// The gaps between these offsets are the room for each text: 16 bytes for the vendor, 32 for the
// model.
constexpr size_t kVendorAt = 160, kModelAt = 176, kFirmwareAt = 208, kLongPageAt = 128;
// Where the inquiry keeps the long-page table's offset (a 16-bit word).
constexpr size_t kLongPageOffsetAt = 48;

// Cuts the text so that its terminating zero stays inside the room: 16 bytes take at most 15
// characters.
void PutText(std::vector<uint8_t>& b, size_t at, const std::string& text, size_t room)
{
    const size_t n = std::min(text.size(), room - 1);
    std::memcpy(&b[at], text.data(), n);
    b[at + n] = 0;
}

}  // namespace

std::vector<uint8_t> BuildInquiry(const DeviceProfile& p)
{
    std::vector<uint8_t> b(512, 0);
    b[2] = 2;
    // The announced length is written as the profile gives it, while the returned size is clamped
    // at the end, so the two can differ.
    PutBe16(&b[3], static_cast<uint32_t>(p.inquiryLength));
    PutBe16(&b[8], kVendorAt);
    PutBe16(&b[10], kModelAt);
    PutBe16(&b[12], kFirmwareAt);
    PutBe16(&b[16], 300);        // base resolution: the unit of every size below
    PutBe24(&b[24], 2550);       // feeder width, 8.5 in
    PutBe24(&b[27], 4200);       // feeder length, 14 in
    PutBe16(&b[40], 300);        // feeder minimum width and length
    PutBe16(&b[42], 300);
    PutBe16(&b[kLongPageOffsetAt], kLongPageAt);
    const bool jpeg = p.jpeg != JpegStyle::kNone;
    b[51] = jpeg ? 0x01 : 0x00;  // gray as JPEG
    b[52] = jpeg ? 0x11 : 0x01;  // colour, colour as JPEG
    b[53] = 0x89;                // lineart, 8-bit gray, colour
    PutBe16(&b[54], 0x0014);     // feeder with duplex
    PutBe16(&b[56], 0x0030);     // feeder front and rear
    PutBe16(&b[58], 600);
    PutBe16(&b[60], 600);
    for (int i = 70; i <= 75; ++i) b[i] = 1;
    b[76] = 1;
    b[77] = 1;
    for (int i = 80; i <= 86; i += 2) PutBe16(&b[i], 100);  // overscan mode 0, 100 units
    b[88] = 0x00;
    b[89] = 0xDF;
    b[91] = 0x03;
    b[92] = 0x21;
    b[93] = 0x08;
    PutBe16(&b[94], 75);
    b[96] = p.jpeg == JpegStyle::kJfif ? 0x01 : 0x00;
    b[97] = p.imprinter ? 0x04 : 0x00;
    for (int i = 103; i <= 111; ++i) b[i] = 255;
    for (int i = 112; i <= 119; ++i) b[i] = 1;
    b[120] = p.gamma16 ? 0x10 : 0x00;
    // Long-page table: count, then {description, resolution / 10, length in lines at that
    // resolution}: the same page memory at each resolution.
    const uint8_t longPages[3][2] = {{1, 15}, {2, 30}, {3, 60}};
    b[kLongPageAt] = 3;
    for (int i = 0; i < 3; ++i) {
        // Entries are six bytes long and follow the count byte, so the second starts at 128 + 1 +
        // 6 = 135.
        uint8_t* e = &b[kLongPageAt + 1 + i * 6];
        e[0] = longPages[i][0];
        e[1] = longPages[i][1];
        // Halves as the resolution doubles: 36000 lines at 150 dpi, 18000 at 300, 9000 at 600.
        PutBe32(e + 2, 36000u / (1u << i));
    }
    PutText(b, kVendorAt, p.manufacturer, kModelAt - kVendorAt);
    PutText(b, kModelAt, p.product, kFirmwareAt - kModelAt);
    PutText(b, kFirmwareAt, p.firmware, 16);
    // Applied after every regular field so that a profile can override any of them, and before the
    // cut, while all 512 bytes exist.
    for (const auto& [at, value] : p.inquiryPokes) b[at] = value;
    // The lower limit of 5 keeps the length word at bytes 3 and 4 whole.
    b.resize(static_cast<size_t>(std::clamp(p.inquiryLength, 5, 512)));
    return b;
}

// Reads the width back from the finished record, so pokes and a short inquiry count too. It is
// 2550 by default and 0 when the record ends before byte 26.
uint32_t FeederWidth(const DeviceProfile& p)
{
    const std::vector<uint8_t> b = BuildInquiry(p);
    return b.size() < 27 ? 0 : uint32_t(b[24]) << 16 | uint32_t(b[25]) << 8 | b[26];
}

// Picks the lowest resolution at or above res, else the highest in the table. With the table of
// BuildInquiry, 200 gives the 300 dpi entry and 1200 the 600 dpi one.
LongPageEntry LongPageEntryFor(const std::vector<uint8_t>& inquiry, uint32_t res)
{
    if (inquiry.size() < kLongPageOffsetAt + 2) return {};
    const size_t at = GetBe16(&inquiry[kLongPageOffsetAt]);
    if (at == 0 || at >= inquiry.size()) return {};
    LongPageEntry above, highest;
    // Bounded by the count and by the data, so a count larger than the record holds ends at the
    // last whole entry.
    for (size_t i = 0, e = at + 1; i < inquiry[at] && e + 6 <= inquiry.size(); ++i, e += 6) {
        const LongPageEntry entry{inquiry[e + 1] * 10u, GetBe32(&inquiry[e + 2])};
        // Resolution 0 marks "none found yet" in above, so such an entry cannot be a candidate.
        if (entry.res == 0) continue;
        if (entry.res >= res && (above.res == 0 || entry.res < above.res)) above = entry;
        if (entry.res > highest.res) highest = entry;
    }
    return above.res != 0 ? above : highest;
}

// Replaces just the values named in lies; the others pass through, and unknown keys are ignored.
SenseValues ReportedImage(const std::map<std::string, uint32_t>& lies, SenseValues v)
{
    for (const auto& [key, value] : lies) {
        if (key == "width") v.width = value;
        else if (key == "height") v.height = value;
        else if (key == "size") v.size = value;
        else if (key == "bpl") v.bytesPerLine = value;
        else if (key == "mode") v.scanMode = value;
        else if (key == "dri") v.dri = static_cast<uint16_t>(value);
    }
    return v;
}

std::vector<uint8_t> BuildSense(const Sense& s)
{
    std::vector<uint8_t> b(kSenseSize, 0);
    b[4] = s.responseCode;
    b[5] = s.key;
    // 0x72 and 0x73 are the SCSI descriptor-format codes. The mask drops the top bit, so 0xF2
    // counts as 0x72.
    if ((s.responseCode & 0x7F) == 0x72 || (s.responseCode & 0x7F) == 0x73) {
        // Descriptor format: ASC and ASCQ at once, then one information descriptor.
        b[6] = static_cast<uint8_t>(s.ascq >> 8);
        b[7] = static_cast<uint8_t>(s.ascq);
        // Additional length: the descriptor's two header bytes plus the 0x0A that follow them.
        b[11] = 12;
        b[13] = 0x0A;
        b[14] = 0x80;
        // The information field is eight bytes, 16 to 23; the 32-bit value fills its low half.
        PutBe32(&b[20], s.values.info);
        // The image values below go out in the other format only.
        return b;
    }
    b[7] = static_cast<uint8_t>(s.ascq >> 8);
    b[8] = static_cast<uint8_t>(s.ascq);
    PutBe32(&b[9], s.values.info);
    PutBe32(&b[19], s.values.width);
    PutBe32(&b[23], s.values.height);
    PutBe32(&b[27], s.values.size);
    PutBe16(&b[31], s.values.dri);
    PutBe32(&b[33], s.values.bytesPerLine);
    PutBe32(&b[37], s.values.scanMode);
    return b;
}

// Any version other than 1 becomes 2.
NvmStore::NvmStore(int version, const std::string& serial) : version_(version == 1 ? 1 : 2)
{
    block_.assign(version_ == 1 ? 132 : 262, 0);
    block_[2] = static_cast<uint8_t>(version_);
    // 262 does not fit one byte, so version 2 has a two-byte length and its fields start at byte 5
    // instead of 4.
    if (version_ == 1) block_[3] = 132;
    else PutBe16(&block_[3], 262);
    const uint32_t counters[4] = {1234, 567, 89, 0};
    for (int i = 0; i < 4; ++i) PutBe32(&block_[FieldOffset(4 + 4 * i)], counters[i]);
    const uint16_t dates[6] = {3, 14, 2023, 4, 1, 2023};
    for (int i = 0; i < 6; ++i) PutBe16(&block_[FieldOffset(32 + 2 * i)], dates[i]);
    PutBe16(&block_[FieldOffset(44)], 1000);
    PutBe16(&block_[FieldOffset(46)], 1000);
    block_[FieldOffset(48)] = 1;
    PutText(block_, FieldOffset(50), serial, 24);
    PutBe16(&block_[FieldOffset(74)], 15);
    PutBe32(&block_[FieldOffset(77)], 4321);
    PutBe32(&block_[FieldOffset(81)], 3);
    PutBe32(&block_[FieldOffset(85)], 2);
    PutText(block_, FieldOffset(90), "PELVOX", 16);
    PutBe16(&block_[FieldOffset(126)], 240);
    PutBe32(&block_[FieldOffset(128)], 100);
}

// Works on a copy: the overrides falsify what the host reads and leave the stored block as it is.
// A negative override means none.
std::vector<uint8_t> NvmStore::Block(uint16_t ctrlId) const
{
    std::vector<uint8_t> b = block_;
    PutBe16(&b[0], ctrlId);
    if (versionOverride_ >= 0) b[2] = static_cast<uint8_t>(versionOverride_);
    if (lengthOverride_ >= 0) {
        if (version_ == 1) b[3] = static_cast<uint8_t>(lengthOverride_);
        else PutBe16(&b[3], static_cast<uint32_t>(lengthOverride_));
        // Cuts or zero-pads to the claimed length, but keeps the five header bytes.
        b.resize(std::max<size_t>(static_cast<size_t>(lengthOverride_), 5), 0);
    }
    return b;
}

bool NvmStore::WriteBlock(const uint8_t* d, size_t size)
{
    // Version 1: CtrlID, 1, 134, DTQ, record bytes 4-131. Version 2: CtrlID, 2, 263, DTQ, bytes 5-260.
    if (size < 5 || d[2] != version_) return false;
    if (version_ == 1) {
        if (size < 134) return false;
        // Six header bytes plus 128 of data make the 134 tested above; version 2 has 7 + 256 =
        // 263.
        std::memcpy(&block_[4], d + 6, 128);
    } else {
        if (size < 263) return false;
        std::memcpy(&block_[5], d + 7, 256);
    }
    return true;
}

namespace {
size_t TagValueSize(int tag)
{
    if (tag == 1 || tag == 2) return 16;
    if (tag == 3) return 6;
    if (tag == 6 || tag == 7 || tag == 16) return 2;
    if (tag == 8 || tag == 9) return 1;
    return 4;
}
}  // namespace

std::vector<uint8_t> NvmStore::ReadTag(int tag, uint16_t ctrlId, size_t size) const
{
    if (tag < 1 || tag > 16 || (version_ == 1 && tag > 10)) return {};
    // WriteTag stores values of exactly this size, so the copy below stays within both buffers.
    const size_t n = TagValueSize(tag);
    std::vector<uint8_t> r(4 + n, 0);
    PutBe16(&r[0], ctrlId);
    r[2] = 1;
    r[3] = static_cast<uint8_t>(n);
    if (tag == 6) PutBe16(&r[4], PowerSavingTime());
    else if (tag == 7) PutBe16(&r[4], PowerOffTime());
    else if (const auto it = tags_.find(tag); it != tags_.end()) std::memcpy(&r[4], it->second.data(), n);
    // Cuts or zero-pads to the size asked for; byte 3 still tells the value's full size. A tag
    // never written reads as zeros.
    r.resize(size, 0);
    return r;
}

bool NvmStore::WriteTag(int tag, const uint8_t* d, size_t size)
{
    if (tag < 1 || tag > 16 || (version_ == 1 && tag > 10) || size < 4) return false;
    const size_t n = TagValueSize(tag);
    // The announced length must match the tag's, and the data must hold it all: tag 3 needs d[3]
    // == 6 and ten bytes.
    if (d[3] != n || size < 4 + n) return false;
    // Tags 6 and 7 live in the block, not in tags_, so Block shows a tag write and ReadTag shows a
    // block write.
    if (tag == 6) std::memcpy(&block_[FieldOffset(74)], d + 4, 2);
    else if (tag == 7) std::memcpy(&block_[FieldOffset(126)], d + 4, 2);
    else tags_[tag].assign(d + 4, d + 4 + n);
    return true;
}

// Read from the block at each call, so both ways of writing take effect at once; 15 until changed.
uint16_t NvmStore::PowerSavingTime() const { return static_cast<uint16_t>(GetBe16(&block_[FieldOffset(74)])); }
uint16_t NvmStore::PowerOffTime() const { return static_cast<uint16_t>(GetBe16(&block_[FieldOffset(126)])); }

}  // namespace pelvox::emulator
