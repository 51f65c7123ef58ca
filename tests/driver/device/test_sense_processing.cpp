// Sense data to driver status codes, and the image values a page event carries.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>
#include <string>

#include "driver/support/status_codes.h"
#include "tests/driver/device/fake_io.h"

namespace {

struct SenseCase {
    BYTE bResponse;
    BYTE bKey;
    WORD wAscAscq;
    long lStatus;
};

void FillSense(FakeIo& io, const SenseCase& c)
{
    std::memset(io.bSenseData, 0, sizeof io.bSenseData);
    io.bSenseData[4] = c.bResponse;
    io.bSenseData[5] = c.bKey;
    io.bSenseData[7] = static_cast<BYTE>(c.wAscAscq >> 8);
    io.bSenseData[8] = static_cast<BYTE>(c.wAscAscq);
}

class SenseTable : public testing::TestWithParam<SenseCase> {};

TEST_P(SenseTable, MapsToStatus)
{
    FakeIo io;
    FillSense(io, GetParam());
    EXPECT_EQ(io.ProcessSense(), GetParam().lStatus == 0);
    EXPECT_EQ(io.GetStatus(), GetParam().lStatus);
}

INSTANTIATE_TEST_SUITE_P(
    EveryCode, SenseTable,
    testing::Values(
        // Sense keys alone (ASC/ASCQ 0 or 6 do not replace them).
        SenseCase{0x70, 2, 0x0000, -2009}, SenseCase{0x70, 3, 0x0000, -2003}, SenseCase{0x70, 4, 0x0006, -2003},
        SenseCase{0x70, 6, 0x0000, -2003}, SenseCase{0x70, 9, 0x0000, -2003}, SenseCase{0x70, 5, 0x0000, -2005},
        SenseCase{0x70, 11, 0x0000, -2010}, SenseCase{0x70, 0, 0x0006, 0}, SenseCase{0x70, 7, 0x0000, 0},
        // The sense key's high bits are not part of it.
        SenseCase{0x70, 0xF2, 0x0000, -2009},
        // ASC/ASCQ wins over the key.
        SenseCase{0x70, 5, 0x8004, -2022}, SenseCase{0x7F, 0, 0x1502, -3001}, SenseCase{0x70, 0, 0x1504, -2008},
        SenseCase{0x70, 0, 0x1505, -2036}, SenseCase{0x70, 0, 0x1A00, -2005}, SenseCase{0x70, 0, 0x2000, -2005},
        SenseCase{0x70, 0, 0x2600, -2005}, SenseCase{0x70, 0, 0x2601, -2005}, SenseCase{0x70, 0, 0x2602, -2005},
        SenseCase{0x70, 0, 0x2C02, -2005}, SenseCase{0x70, 0, 0x4401, -3003}, SenseCase{0x70, 0, 0x4402, -3004},
        SenseCase{0x70, 0, 0x4403, -2024}, SenseCase{0x70, 0, 0x6001, -3005}, SenseCase{0x70, 0, 0x6002, -3006},
        SenseCase{0x70, 0, 0x6003, -3010}, SenseCase{0x70, 0, 0x6200, -2021}, SenseCase{0x70, 0, 0x8001, -2013},
        SenseCase{0x70, 0, 0x8009, -2013}, SenseCase{0x70, 0, 0x8002, -2014}, SenseCase{0x70, 0, 0x8003, -2015},
        SenseCase{0x70, 0, 0x8005, -3101}, SenseCase{0x70, 0, 0x8007, -3007}, SenseCase{0x70, 0, 0x8015, -3208},
        SenseCase{0x70, 0, 0x8016, -60000}, SenseCase{0x70, 0, 0x801C, -2033}, SenseCase{0x70, 0, 0x801D, -3211},
        SenseCase{0x70, 0, 0x8021, -2039}, SenseCase{0x70, 0, 0x8022, -2038}, SenseCase{0x70, 0, 0x8023, -2040},
        SenseCase{0x70, 0, 0x8024, -2042}, SenseCase{0x70, 0, 0x8025, -2044}, SenseCase{0x70, 0, 0x8026, -2045},
        SenseCase{0x70, 0, 0x9000, -2001}, SenseCase{0x70, 0, 0xA001, -2001},
        // Unknown codes, among them one that looks like a paper code.
        SenseCase{0x70, 0, 0x8006, -2999}, SenseCase{0x70, 0, 0x1501, -2999}, SenseCase{0x70, 2, 0x4900, -2999},
        // Bit 7 of the response code is ignored.
        SenseCase{0xF0, 0, 0x8003, -2015}),
    [](const testing::TestParamInfo<SenseCase>& info) {
        char name[48];
        std::snprintf(name, sizeof name, "response%02X_key%X_asc%04X", info.param.bResponse, info.param.bKey,
                      info.param.wAscAscq);
        return std::string(name);
    });

TEST(SenseProcessing, PageEventCarriesImageValues)
{
    FakeIo io;
    FillSense(io, SenseCase{0x70, 5, 0x8004, -2022});
    const BYTE values[] = {0, 0, 0x12, 0x34};
    std::memcpy(io.bSenseData + 9, values, 4);
    io.bSenseData[22] = 100;  // width
    io.bSenseData[26] = 50;   // height
    io.bSenseData[30] = 200;  // size
    io.bSenseData[32] = 8;    // restart interval
    io.bSenseData[36] = 13;   // bytes per line
    io.bSenseData[40] = 0x10; // scan mode
    EXPECT_FALSE(io.ProcessSense());
    EXPECT_EQ(io.dwSenseInfo, 0x1234u);
    EXPECT_EQ(io.dwImageWidth, 100u);
    EXPECT_EQ(io.dwImageHeight, 50u);
    EXPECT_EQ(io.dwImageSize, 200u);
    EXPECT_EQ(io.wImageJPEGDRI, 8u);
    EXPECT_EQ(io.dwImageBytesPerLine, 13u);
    EXPECT_EQ(io.dwImageScanMode, 0x10u);

    // A clean sense clears them again.
    FillSense(io, SenseCase{0x70, 0, 0x0006, 0});
    io.bSenseData[22] = 100;
    EXPECT_TRUE(io.ProcessSense());
    EXPECT_EQ(io.dwSenseInfo, 0u);
    EXPECT_EQ(io.dwImageWidth, 0u);
}

// A paper jam in every response code: read where the layout is known (fixed, or
// descriptor with the same key and codes), else an I/O error; never the success that
// would hand the cut page out whole.
TEST(SenseProcessing, EveryResponseCodeEndsTheCommand)
{
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const int low = code & 0x7F;
        const bool fixed = low == 0x70 || low == 0x7F;
        const bool descriptor = low == 0x72 || low == 0x73;
        FakeIo io;
        std::memset(io.bSenseData, 0, sizeof io.bSenseData);
        io.bSenseData[4] = static_cast<BYTE>(code);
        io.bSenseData[5] = 3;
        const int asc = descriptor ? 6 : 7;
        io.bSenseData[asc] = 0x80;
        io.bSenseData[asc + 1] = 0x01;
        EXPECT_FALSE(io.ProcessSense());
        EXPECT_EQ(io.GetStatus(), fixed || descriptor ? -2013 : -2023);
    }
}

// Descriptor-format sense: the valid bytes of a page event come from its information
// descriptor, whatever other descriptors stand before it; lengths that run past the 44
// bytes give none.
TEST(SenseProcessing, DescriptorFormatCarriesTheInformation)
{
    struct Case {
        const char* label;
        std::vector<BYTE> descriptors;  // from byte 11, the additional length
        DWORD dwInfo;
    };
    const std::vector<BYTE> info = {0x00, 0x0A, 0x80, 0, 0, 0, 0, 0, 0, 0, 0x12, 0x34};
    auto after = [&](std::vector<BYTE> head) {
        head.insert(head.end(), info.begin(), info.end());
        return head;
    };
    const Case cases[] = {
        {"alone", after({12}), 0x1234},
        {"after another", after({16, 0x05, 0x02, 0xAA, 0xBB}), 0x1234},
        {"not valid", {12, 0x00, 0x0A, 0x00, 0, 0, 0, 0, 0, 0, 0, 0x12, 0x34}, 0},
        {"past 32 bits", {12, 0x00, 0x0A, 0x80, 0, 0, 0, 0, 1, 0, 0, 0, 0}, 0xFFFFFFFFu},
        {"outside the length", after({4, 0x05, 0x02, 0xAA, 0xBB}), 0},
        {"the length past the data", after({0xFF, 0x05, 0xFF}), 0},
        {"none", {0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FakeIo io;
        std::memset(io.bSenseData, 0, sizeof io.bSenseData);
        io.bSenseData[4] = 0x72;
        io.bSenseData[6] = 0x80;
        io.bSenseData[7] = 0x04;
        std::memcpy(io.bSenseData + 11, c.descriptors.data(), std::min<size_t>(c.descriptors.size(), 33));
        EXPECT_FALSE(io.ProcessSense());
        EXPECT_EQ(io.GetStatus(), -2022);
        EXPECT_EQ(io.dwSenseInfo, c.dwInfo);
        EXPECT_EQ(io.dwImageWidth, 0u);
    }
}

}  // namespace
