// Rows of lying size claims (see device_claim_rows.h), generated from the fields the
// device states: each at 0, 1 and the largest value of its width.
#include "tests/backend/device_claim_rows.h"

#include <cstdint>
#include <cstdio>

namespace {

// One sheet for the page each row may scan.
const char kSheet[] = "sheets count=1 sides=simplex front=gradient\n";

// The claims of a flatbed that the emulator needs beside its sizes (an 8.5 x 11 in glass).
const char kFlatbed[] = "55=0xB4 18=0 19=0x09 20=0xF6 21=0 22=0x0C 23=0xE4 62=0x02 63=0x58";

// Inquiry pokes that put `value` big-endian into `bytes` bytes from `at`.
std::string Poke(int at, int bytes, uint32_t value)
{
    std::string pokes;
    for (int i = 0; i < bytes; ++i) {
        char one[32];
        std::snprintf(one, sizeof one, " %d=0x%02X", at + i, (value >> (8 * (bytes - 1 - i))) & 0xFF);
        pokes += one;
    }
    return pokes;
}

// The device statement, with any further keys of it.
std::string Device(const std::string& label, const std::string& keys = "")
{
    return "device serial=PVXCLAIM-" + label + keys + "\n";
}

DeviceClaimRow Opening(const std::string& label, const std::string& pokes, bool longPaper = false)
{
    return {label, Device(label) + "inquiry" + pokes + "\n" + kSheet, true, SANE_STATUS_GOOD, longPaper, nullptr};
}

struct SizeField {
    const char* name;
    int at;
    int bytes;
    bool flatbed;  // needs the flatbed claims beside it
};

// Fields that size an area, a range or the page buffer.
const SizeField kSizeFields[] = {
    {"FeederWidth", 24, 3, false}, {"FeederLength", 27, 3, false},
    {"FlatbedWidth", 18, 3, true}, {"FlatbedLength", 21, 3, true},
};

const uint32_t kExtremes[] = {0, 1, 0xFFFFFFFF};

std::string Named(const char* name, uint32_t value)
{
    return std::string(name) + (value == 0 ? "0" : value == 1 ? "1" : "Max");
}

// The value cut to the field's width: the largest value of a 2-byte field is 0xFFFF.
uint32_t Within(uint32_t value, int bytes) { return bytes >= 4 ? value : value & ((1u << (8 * bytes)) - 1); }

}  // namespace

std::vector<DeviceClaimRow> DeviceClaimRows()
{
    std::vector<DeviceClaimRow> rows;
    // A whole-block NVM read that says the block is shorter than its record, in both
    // versions: at 0, 1, the header's length and one short of the record.
    const struct {
        int version;
        int lengths[4];
    } kNvm[] = {{1, {0, 1, 4, 131}}, {2, {0, 1, 5, 261}}};
    for (const auto& n : kNvm)
        for (const int length : n.lengths) {
            const std::string label = "NvmVersion" + std::to_string(n.version) + "Length" + std::to_string(length);
            rows.push_back({label,
                            Device(label, " nvm=" + std::to_string(n.version)) + "nvm length=" +
                                std::to_string(length) + "\n" + kSheet,
                            false, SANE_STATUS_IO_ERROR, false, nullptr});
        }

    // Each size at its extremes, in units of the reference's 300 dpi and of a base
    // resolution of 1 dpi, which makes every unit an inch.
    for (const SizeField& f : kSizeFields)
        for (const uint32_t v : kExtremes)
            for (const int base : {300, 1}) {
                // A flatbed of no width or length is no flatbed: the emulator refuses the claim.
                if (f.flatbed && v == 0)
                    continue;
                const std::string label = Named(f.name, v) + "Base" + std::to_string(base);
                std::string pokes = f.flatbed ? std::string(" ") + kFlatbed : std::string();
                pokes += Poke(16, 2, static_cast<uint32_t>(base)) + Poke(f.at, f.bytes, Within(v, f.bytes));
                rows.push_back(Opening(label, pokes));
            }

    // The unit of every size, and the optical resolution that overscan limits are in,
    // with the four overscan words (80-87) at 0, 1 and the largest 14-bit value, in mode 0
    // (the limit beyond the document) and in mode 1 (beyond it and into it); the driver
    // reports those words at the optical resolution over the base one, here 1 dpi.
    for (const uint32_t v : kExtremes) {
        rows.push_back(Opening(Named("BaseResolution", v), Poke(16, 2, Within(v, 2))));
        for (const uint32_t overscan : {0u, 1u, 0x3FFFu, 0x7FFFu}) {
            std::string pokes = Poke(16, 2, 1) + Poke(58, 2, Within(v, 2));
            for (int at = 80; at <= 86; at += 2)
                pokes += Poke(at, 2, overscan);
            const std::string label = Named("OpticalResolution", v) + "Overscan" + std::to_string(overscan);
            rows.push_back(Opening(label, pokes));
        }
    }
    // Base and optical resolution 1 with the largest overscan and feeder sizes at once.
    rows.push_back(Opening("AllAtOneDpi", Poke(16, 2, 1) + Poke(58, 2, 1) + Poke(24, 3, 0xFFFFFF) +
                                              Poke(27, 3, 0xFFFFFF) + Poke(80, 2, 0x3FFF) + Poke(82, 2, 0x3FFF)));

    // The long-page table's lengths (32-bit, at 128 + 3 + 6 i) at each extreme, scanned with
    // long paper on.
    for (const uint32_t v : kExtremes) {
        std::string pokes;
        for (int i = 0; i < 3; ++i)
            pokes += Poke(128 + 3 + 6 * i, 4, v);
        rows.push_back(Opening(Named("LongPageLength", v), pokes, true));
    }
    static const char* const kModes[] = {"Gray", "Lineart", "Color"};
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].mode = kModes[i % 3];
    return rows;
}
