// The emulated post-imprinter's records.
#include "tests/emulator/imprinter_unit.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "tests/emulator/device_records.h"
#include "tests/emulator/wire.h"

namespace pelvox::emulator {
namespace {

constexpr uint16_t kNVMLength = 120;  // the information record's length of the NVM record

// A block whose bytes 3-6 give its own length.
bool SizedBlock(const uint8_t* d, size_t n)
{
    // The n >= 7 test comes first, as GetBe32 reads bytes 3-6; the length counts the 7 header
    // bytes too.
    return n >= 7 && d[2] == 1 && GetBe32(d + 3) == n;
}

// Declared apart from its definition because GCC takes the attribute only on a declaration; it has
// the arguments checked against the format.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}

}  // namespace

// The NVM record is a 7-byte header and 120 bytes of body, 127 in all.
ImprinterUnit::ImprinterUnit(bool present) : present_(present), nvm_(kNVMLength + 7, 0)
{
    nvm_[2] = 1;
    // Counters of a used imprinter, which a reset clears.
    PutBe32(&nvm_[17], 4242);
    PutBe32(&nvm_[21], 77);
    PutBe16(&nvm_[55], 9);
}

bool ImprinterUnit::Handles(uint16_t code)
{
    return (code >= 0x0200 && code <= 0x0207) || (code >= 0x020B && code <= 0x020D);
}

Bytes ImprinterUnit::Read(uint16_t code, uint16_t ctrl, uint32_t length) const
{
    switch (code) {
    case 0x0200: {
        Bytes r = ShortRecord(ctrl, 71);
        r[7] = present_ ? 0x03 : 0x00;
        for (int i = 14; i < 34; ++i) r[i] = static_cast<uint8_t>(0xA0 + i);
        return r;
    }
    case 0x0201: {
        Bytes r = ShortRecord(ctrl, 74);
        // The four values, 1000 to 1003, stand at bytes 7, 11, 15 and 19 and end just before the
        // length at byte 23.
        for (uint32_t k = 0; k < 4; ++k) PutBe32(&r[7 + 4 * k], 1000 + k);
        PutBe16(&r[23], kNVMLength);
        return r;
    }
    case 0x020B: {
        Bytes r = nvm_;
        // The ID goes in while the copy still has its 127 bytes, since the host's length may be
        // below 2; the resize then cuts the copy or pads it with zeros.
        PutBe16(&r[0], ctrl);
        r.resize(length, 0);
        return r;
    }
    default: return {};
    }
}

// Each case tests the size before it reads a field, and changes state and *logText only after the
// record has passed.
bool ImprinterUnit::Send(uint16_t code, const uint8_t* d, size_t n, std::string* logText)
{
    if (!d) return false;
    switch (code) {
    case 0x020C:
        if (n != 8 || GetBe32(d + 3) != 8 || d[7] > 1) return false;
        headOn_ = d[7] == 1;
        *logText = Format("imprinter head=%s", headOn_ ? "on" : "off");
        return true;
    case 0x020D:
        if (n != 8 || GetBe32(d + 3) != 8 || (d[7] != 0 && d[7] != 1 && d[7] != 2 && d[7] != 5)) return false;
        motor_ = d[7];
        *logText = Format("imprinter motor=%d", motor_);
        return true;
    case 0x0203:
        // Byte 6 tells the two forms apart: it is 1 in a mode record, but 8 in a sized block of 8
        // bytes.
        if (n == 8 && d[2] == 1 && d[6] == 1) {
            *logText = Format("imprinter mode=0x%02X", d[7]);
            return true;
        }
        if (!SizedBlock(d, n)) return false;
        *logText = "imprinter pages=";
        for (size_t i = 7; i < n; ++i) *logText += Format("%02X", d[i]);
        return true;
    case 0x0204: case 0x0205: case 0x0206: {
        if (!SizedBlock(d, n)) return false;
        const char* names[] = {"datetime", "counter", "image"};
        *logText = Format("imprinter %s-block len=%zu", names[code - 0x0204], n);
        return true;
    }
    case 0x0207:
        if (n != 14 || GetBe32(d + 3) != 14 || d[9] < 1 || d[9] > 12) return false;
        *logText = Format("imprinter clock=%04u-%02u-%02u", GetBe16(d + 7), d[9], d[10]);
        return true;
    case 0x0202:
        if (n != 39 || GetBe32(d + 3) != 39) return false;
        *logText = Format("imprinter parameters start=%u length=%u counter_y=%u image_y=%u datetime_y=%u",
                          GetBe32(d + 7), GetBe32(d + 11), GetBe32(d + 15), GetBe32(d + 19), GetBe32(d + 23));
        return true;
    case 0x020B:
        // Only a full 127-byte record is taken, so the fixed offsets here and in Read stay within
        // it.
        if (n != nvm_.size()) return false;
        // Bytes 0-1 are stored as sent, but Read overwrites them in its copy. In the log, `%.24s`
        // ends the serial at byte 112, just before the month.
        nvm_.assign(d, d + n);
        *logText = Format("imprinter nvm serial=%.24s month=%u day=%u year=%u life=%u counters=%u,%u,%u", &nvm_[89],
                          GetBe16(&nvm_[113]), GetBe16(&nvm_[115]), GetBe16(&nvm_[117]), GetBe32(&nvm_[25]),
                          GetBe32(&nvm_[17]), GetBe32(&nvm_[21]), GetBe16(&nvm_[55]));
        return true;
    default: return false;
    }
}

}  // namespace pelvox::emulator
