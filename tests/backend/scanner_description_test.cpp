// Sources offered by the older interface's scan-method bits, overscan ranges, and
// NVM blocks that need no conversion.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "backend/backend_globals.h"
#include "backend/binding/nvm_conversion.h"
#include "backend/options/scanner_capabilities.h"
#include "backend/options/string_lists.h"
#include "tests/backend/packed_field.h"

namespace {

std::string Sources(const Qorvane_Device& dev)
{
    std::string names;
    for (int i = 0; dev.source_list[i]; ++i)
        names += (names.empty() ? "" : ",") + std::string(dev.source_list[i]);
    return names;
}

TEST(OlderInterfaceSources, ScanMethodBits)
{
    struct Case {
        uint16_t method;
        const char* sources;
        int longPage;
    } cases[] = {
        {0x00A0, "Automatic,Flatbed", 1},
        {0x0080, "Flatbed", 0},
        {0x0004, "ADF Duplex,ADF Front,ADF Back", 1},
        {0x0304, "ADF Duplex", 1},  // duplex without separate front and back
        {0x0040, "ADF Front", 1},
        {0x0008, "Transparence", 1},
    };
    for (const Case& c : cases) {
        Qorvane_Device dev{};
        auto* s = static_cast<Qorvane_Scanner*>(std::calloc(1, sizeof(Qorvane_Scanner)));
        s->ability_ex.ScanMethod = c.method;
        EXPECT_EQ(BuildSourceList(&dev, s, false), SANE_STATUS_GOOD);
        EXPECT_EQ(Sources(dev), c.sources) << std::hex << c.method;
        EXPECT_EQ(s->bSupportLongPageScan, c.longPage) << std::hex << c.method;
        FreeDeviceStringLists(&dev);
        std::free(s);
    }
}

TEST(Overscan, RangeInFixedPointMillimetres)
{
    const SANE_Range r = OverscanRange(300, 150, 600);
    EXPECT_EQ(r.min, -416153);
    EXPECT_EQ(r.max, 832307);
    EXPECT_EQ(r.quant, 655);
    const SANE_Range none = OverscanRange(300, 150, 0);
    EXPECT_EQ(none.min, 0);
    EXPECT_EQ(none.max, 0);
}

// Limits far past what a SANE_Fixed holds (the largest 14-bit and 16-bit words at 1 dpi)
// end at its largest value, as the area ranges do: the conversion stays defined.
TEST(Overscan, RangeBeyondFixedPointIsCut)
{
    for (const uint16_t limit : {uint16_t{0x3FFF}, uint16_t{0xFFFF}}) {
        const SANE_Range r = OverscanRange(limit, limit, 1);
        EXPECT_EQ(r.max, 2147483647) << limit;
        EXPECT_EQ(r.min, -2147483647) << limit;
    }
}

TEST(NvmConversion, Version200BlockIsKeptAsItIs)
{
    NVMDATA_VER200 in;
    std::memset(&in, 0xA5, sizeof in);
    in.Version = 200;
    NVMDATA_VER200 out;
    ConvertNvmBlock(&in, &out);
    EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
}

TEST(NvmConversion, Version100FieldsMoveBehindTheWiderSize)
{
    NVMDATA_VER100 in;
    std::memset(&in, 0x5A, sizeof in);
    in.Version = 100;
    in.Size = sizeof in;
    in.PadScanCount = 1234;
    in.PowerOnTime = 0x01020304;
    NVMDATA_VER200 out;
    ConvertNvmBlock(&in, &out);
    EXPECT_EQ(Field(out.CtrlID), Field(in.CtrlID));
    EXPECT_EQ(Field(out.Version), 200);
    EXPECT_EQ(Field(out.Size), 262);
    EXPECT_EQ(Field(out.PadScanCount), 1234u);
    EXPECT_EQ(std::memcmp(out.SN, in.SN, sizeof in.SN), 0);
    EXPECT_EQ(Field(out.PowerOffTime), Field(in.PowerOffTime));
    EXPECT_EQ(Field(out.PowerOnTime), 0x01020304u);
    EXPECT_EQ(Field(out.ReverseRollerCount), 0u);
    EXPECT_EQ(Field(out.PickupRollerCount), 0u);
    for (BYTE b : out.Reserved1)
        ASSERT_EQ(b, 0);
}

// A driver's block that says it is shorter than its record, in a heap block of just that
// size: nothing past it is read (the sanitizer build sees any byte), and what the record
// lacks is zero. Sizes at the header, one past it, one short of the record and the record.
TEST(NvmConversion, ShortBlockIsReadNoFurtherThanItSays)
{
    for (const bool v100 : {true, false}) {
        const size_t record = v100 ? sizeof(NVMDATA_VER100) : sizeof(NVMDATA_VER200);
        const size_t header = v100 ? 4 : 5;
        for (const size_t held : {header, header + 1, record - 1, record}) {
            std::vector<BYTE> block(held, 0xC3);
            block[2] = v100 ? 100 : 200;
            if (v100) {
                block[3] = static_cast<BYTE>(held);
            } else {
                const WORD size = static_cast<WORD>(held);
                std::memcpy(&block[3], &size, sizeof size);
            }
            NVMDATA_VER200 out;
            ConvertNvmBlock(block.data(), &out);
            const auto* bytes = reinterpret_cast<const BYTE*>(&out);
            // Where the block's last byte lands in the version 200 record.
            const size_t end = v100 ? held + 1 : held;
            for (size_t i = v100 ? 5 : header; i < sizeof out; ++i)
                ASSERT_EQ(bytes[i], i < end ? 0xC3 : 0) << v100 << " " << held << " " << i;
            EXPECT_EQ(Field(out.Version), 200) << v100 << " " << held;
        }
    }
}

}  // namespace
