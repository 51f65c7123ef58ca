// The command protocol of the I/O object: command block fields, the two-step inquiry,
// the window's multifeed switch and the front/rear image read with its page events.
#include <gtest/gtest.h>

#include <string>

#include "driver/device/transport/wire_bytes.h"
#include "tests/driver/device/fake_io.h"

namespace {

class ControlIdFixture : public testing::Test {
protected:
    void SetUp() override { PutBigEndian16(IoObject::bInquiryCommand + 1, 0xBEEF); }
    void TearDown() override { PutBigEndian16(IoObject::bInquiryCommand + 1, 0); }
};

using IoCommands = ControlIdFixture;

TEST_F(IoCommands, ReadAndSendPutCodeAndLengthBigEndian)
{
    FakeIo io;
    BYTE buffer[8] = {};
    io.Read(buffer, 0x1234, 0x0100);
    io.Send(buffer, 7, 0x0099);
    io.ReadWithControlLink(buffer, 7, 0x00B2, 1);
    io.Read(buffer, 5, 0x0069);
    ASSERT_EQ(io.exchanges.size(), 4u);
    const BYTE* read = io.exchanges[0].bCommand;
    const BYTE expected[12] = {0xA8, 0xBE, 0xEF, 0x01, 0x00, 0, 0, 0x00, 0x00, 0x12, 0x34, 0};
    EXPECT_EQ(0, std::memcmp(read, expected, 12));
    EXPECT_EQ(io.exchanges[0].dwReceive, 0x1234u);
    const BYTE* send = io.exchanges[1].bCommand;
    EXPECT_EQ(send[0], 0xAA);
    EXPECT_EQ(GetBigEndian16(send + 3), 0x0099);
    EXPECT_EQ(GetBigEndian32(send + 7), 7u);
    EXPECT_EQ(io.exchanges[1].dwSend, 7u);
    EXPECT_EQ(io.exchanges[2].bCommand[11], 1);
    // The control link is taken back after its read.
    EXPECT_EQ(io.exchanges[3].bCommand[11], 0);
}

TEST_F(IoCommands, InquiryReadsTheReportedLengthWithinTheCallersBuffer)
{
    FakeIo io;
    FakeReply first;
    first.data = {0xBE, 0xEF, 2, 0x01, 0x2C};  // 300 bytes of inquiry data
    io.replies.push_back(first);
    BYTE buffer[400] = {};
    ASSERT_TRUE(io.Inquiry(buffer, sizeof buffer));
    ASSERT_EQ(io.exchanges.size(), 2u);
    EXPECT_EQ(io.exchanges[0].bCommand[10], 5);
    EXPECT_EQ(io.exchanges[0].dwReceive, 5u);
    EXPECT_EQ(io.exchanges[1].bCommand[10], 0x2C);
    EXPECT_EQ(io.exchanges[1].dwReceive, 300u);

    // A device that reports more than the buffer holds is read up to the buffer.
    io.exchanges.clear();
    first.data = {0xBE, 0xEF, 2, 0xFF, 0xFF};
    io.replies.push_back(first);
    BYTE small[64] = {};
    ASSERT_TRUE(io.Inquiry(small, sizeof small));
    EXPECT_EQ(io.exchanges[1].dwReceive, 64u);

    // Four bytes or fewer are not sent at all.
    io.exchanges.clear();
    EXPECT_TRUE(io.Inquiry(small, 4));
    EXPECT_TRUE(io.exchanges.empty());
    EXPECT_EQ(io.GetStatus(), -2005);
}

// A device that states more inquiry bytes than it sends: the inquiry is what came, its
// length word says so, and nothing of an earlier answer stays behind it.
TEST_F(IoCommands, InquiryEndedShortHoldsWhatCame)
{
    FakeIo io;
    FakeReply first;
    first.data = {0xBE, 0xEF, 2, 0x01, 0x2C};  // 300 bytes stated
    FakeReply rest;
    rest.data.assign(100, 0x11);
    io.replies = {first, rest};
    BYTE buffer[400];
    std::memset(buffer, 0xAA, sizeof buffer);
    ASSERT_TRUE(io.Inquiry(buffer, sizeof buffer));
    EXPECT_EQ(buffer[3], 0);
    EXPECT_EQ(buffer[4], 100);
    EXPECT_EQ(buffer[99], 0x11);
    for (int i = 100; i < 300; ++i) ASSERT_EQ(buffer[i], 0) << i;
    EXPECT_EQ(buffer[300], 0xAA);
}

TEST_F(IoCommands, WindowSwitchesMultifeedDetection)
{
    struct {
        DWORD dwLength;
        BYTE bByte62;
        BYTE blExpected;
    } cases[] = {{62, 0x00, 0}, {63, 0x00, 1}, {96, 0x00, 1}, {96, 0x08, 0}, {96, 0xF7, 1}};
    for (const auto& c : cases) {
        FakeIo io;
        BYTE window[96] = {};
        window[62] = c.bByte62;
        io.SetWindow(window, c.dwLength);
        EXPECT_EQ(io.blMultiFeedDetect, c.blExpected) << c.dwLength << " " << int(c.bByte62);
        EXPECT_EQ(GetBigEndian24(io.exchanges[0].bCommand + 8), c.dwLength);
        EXPECT_EQ(io.blFirstRead, 1);
    }
}

TEST_F(IoCommands, MultifeedBeforeTheFirstImageReadIsReportedWithIt)
{
    FakeIo io;
    BYTE window[96] = {};
    io.SetWindow(window, sizeof window);
    io.blMultiFeedPending = 1;
    BYTE buffer[16];
    EXPECT_TRUE(io.Read(buffer, sizeof buffer, 0x0043));  // other codes keep the first read
    EXPECT_EQ(io.blFirstRead, 1);
    EXPECT_FALSE(io.Read(buffer, sizeof buffer, 0x0000));
    EXPECT_EQ(io.GetStatus(), -3101);
    EXPECT_EQ(io.blMultiFeedPending, 0);
    EXPECT_TRUE(io.Read(buffer, sizeof buffer, 0x0000));
}

// One ReadImage call: the outcome of each side's read and what the call reports.
struct ReadImageCase {
    const char* szName;
    bool blFront;
    bool blRear;
    long lFrontStatus;  // 0: the read succeeds
    long lRearStatus;
    bool blDetect;
    DWORD dwSenseInfo;
    bool blResult;
    long lStatus;
    DWORD dwEffective;
    size_t nExchanges;
};

class ReadImage : public testing::TestWithParam<ReadImageCase> {};

TEST_P(ReadImage, ReportsPageEvents)
{
    const ReadImageCase& c = GetParam();
    FakeIo io;
    io.blMultiFeedDetect = c.blDetect;
    io.dwSenseInfo = c.dwSenseInfo;
    if (c.blFront) io.replies.push_back(FakeReply{{}, c.lFrontStatus == 0, c.lFrontStatus});
    if (c.blRear) io.replies.push_back(FakeReply{{}, c.lRearStatus == 0, c.lRearStatus});
    BYTE front[4096], rear[4096];
    DWORD dwEffective = 12345;
    bool blResult = io.ReadImage(nullptr, c.blFront ? front : nullptr, c.blRear ? rear : nullptr, 4096, 0, &dwEffective);
    EXPECT_EQ(blResult, c.blResult);
    if (!c.blResult) {
        EXPECT_EQ(io.GetStatus(), c.lStatus);
    }
    EXPECT_EQ(dwEffective, c.dwEffective);
    EXPECT_EQ(io.exchanges.size(), c.nExchanges);
}

INSTANTIATE_TEST_SUITE_P(
    Events, ReadImage,
    testing::Values(
        ReadImageCase{"BothRead", true, true, 0, 0, false, 0, true, 0, 4096, 2},
        ReadImageCase{"FrontEndOfPageOnly", true, true, -2022, 0, false, 100, false, -2022, 100, 2},
        ReadImageCase{"RearOnlyEndOfPage", false, true, 0, -2022, false, 100, false, -2022, 100, 1},
        ReadImageCase{"EndOfPageBeyondBlock", true, false, -2022, 0, false, 5000, false, -2022, 4096, 1},
        // A blank mark ends the page with its data, and the other side is still read; with
        // both sides read it is the front's mark that counts.
        ReadImageCase{"FrontBlankPage", true, true, -2039, -2022, false, 100, false, -2039, 100, 2},
        ReadImageCase{"RearBlankBesideFront", true, true, -2022, -2039, false, 100, false, -2022, 100, 2},
        ReadImageCase{"RearOnlyBlankPage", false, true, 0, -2039, false, 100, false, -2039, 100, 1},
        ReadImageCase{"BlankPageBeyondBlock", false, true, 0, -2039, false, 5000, false, -2039, 4096, 1},
        ReadImageCase{"BlankBesideEndOfPageMultifeed", true, true, -2039, -60000, true, 64, false, -60000, 64, 2},
        ReadImageCase{"EndOfFileWins", true, true, -2022, -2038, false, 10, false, -2038, 10, 2},
        ReadImageCase{"FrontEndOfStream", true, true, -2045, 0, false, 10, false, -2045, 10, 2},
        ReadImageCase{"RearEndOfStreamFails", true, true, 0, -2045, false, 10, false, -2045, 0, 2},
        ReadImageCase{"MultifeedDetectionOff", true, true, -3101, 0, false, 0, false, -3101, 0, 1},
        ReadImageCase{"MultifeedDetectionOn", true, true, -3101, 0, true, 0, false, -3101, 4096, 2},
        ReadImageCase{"EndOfPageMultifeedOn", true, true, -60000, -2022, true, 64, false, -60000, 64, 2},
        ReadImageCase{"EndOfPageMultifeedOff", true, false, -60000, 0, false, 64, false, -60000, 0, 1},
        // A skew is a warning like a multifeed: the block is data and the rear is still read.
        ReadImageCase{"FrontSkewStillReadsTheRear", true, true, -2033, 0, false, 0, false, -2033, 4096, 2},
        ReadImageCase{"RearSkew", true, true, 0, -2033, false, 0, false, -2033, 4096, 2},
        ReadImageCase{"EndOfPageBesideSkew", true, true, -2022, -2033, false, 100, false, -2022, 100, 2},
        ReadImageCase{"TransportFailure", true, true, -2023, 0, false, 0, false, -2023, 0, 1},
        ReadImageCase{"RearTransportFailure", true, true, 0, -2023, false, 0, false, -2023, 0, 2}),
    [](const testing::TestParamInfo<ReadImageCase>& info) { return info.param.szName; });

}  // namespace

TEST(IoStrings, UnterminatedTextIsClearedAndLockNamesKeepLettersAndDigits)
{
    char terminated[8] = "abc";
    IoObject::CheckAndFixString(terminated, sizeof terminated);
    EXPECT_STREQ(terminated, "abc");
    char full[4] = {'a', 'b', 'c', 'd'};
    IoObject::CheckAndFixString(full, sizeof full);
    EXPECT_EQ(std::string(full, 4), std::string(4, '\0'));

    struct Case {
        const char* text;
        DWORD size;
        bool ok;
        const char* name;
    } const cases[] = {{"usb:001/005", 32, true, "QVLock_usb001005"},
                       {"PVX-0042", 10, true, "QVLock_PV"},
                       {nullptr, 8, true, "QVLock_"},
                       {"x", 7, false, ""}};
    for (const Case& c : cases) {
        char name[32] = "";
        EXPECT_EQ(IoObject::GetLockName(c.text, name, c.size), c.ok) << c.size;
        EXPECT_STREQ(name, c.name) << c.size;
    }
}
