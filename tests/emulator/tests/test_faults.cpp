// Injected faults: each answers what the scanner would, at the command the profile names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/emulator/emulator_control.h"
#include "tests/emulator/tests/usb_host.h"

using namespace pelvox::emulator::testing;

namespace {

// The command whose answer a case examines; RunProbe first sends whatever has to come before it,
// so a fault in an earlier step would show up in place of the probed one.
enum class Probe { kReserve, kRead, kRelease, kMediaCheck, kNvmWrite, kInquiryHead };

// One injected fault and the answer expected from the probed command. The key, code and info are
// compared when status is 2, the check condition; with another status they are placeholders. For a
// read, info is the number of bytes of real data the read delivered before it ended.
struct FaultCase {
    const char* name;
    const char* profile;  // lines after "device" (faults, sheets)
    Probe probe;
    int status;           // status byte of the probed command
    uint8_t key;
    uint16_t ascq;
    int info;             // sense bytes 9-12, -1 not checked
};

// Window of 64 gray pixels by 40 lines: 2560 bytes a page, read in blocks of 1000.
const std::vector<uint8_t> kWindow = Window(1, 0x010, 8, 64, 40);

// Sends the shortest command sequence that reaches the probed command and returns that command's
// exchange. The sense is left unfetched, so the caller must request it before sending anything
// else.
Exchange RunProbe(UsbHost& host, Probe probe)
{
    // The inquiry and the NVM write return before a window is set or a sheet reserved, because
    // they need neither.
    if (probe == Probe::kInquiryHead) {
        // The length stands twice, in byte 10 for the device and in the second argument for the
        // host's own read, and the two must agree.
        Command c = Cmd(0xE2);
        c[10] = 5;
        return host.Run(c, 5);
    }
    if (probe == Probe::kNvmWrite) {
        std::vector<uint8_t> block(263, 0);
        block[2] = 2;
        return host.Run(SendCmd(0x0085, 263), 0, block);
    }
    // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and do not
    // compile in a function that returns an Exchange.
    EXPECT_EQ(host.Run(WindowCmd(), 0, kWindow).status, 0);
    if (probe == Probe::kMediaCheck) {
        Command c = Cmd(0xE8);
        c[10] = 5;
        return host.Run(c, 5);
    }
    Exchange reserve = host.Run(UnitCmd(0xE6, 0), 0);
    // A refused reserve leaves no sheet to read, so its exchange is returned for the later probes
    // too and the case then fails on the reserve's code.
    if (probe == Probe::kReserve || reserve.status != 0) return reserve;
    Exchange last;
    // Three reads of 1000 cover the 2560 bytes of a page. The loop stops at the first error or
    // check condition, so the exchange returned is the one the fault ended; a further read would
    // replace its sense.
    for (int i = 0; i < 3; ++i) {
        last = host.Run(ReadCmd(0x0000, 1000), 1000);
        if (last.rc || last.status != 0) break;
    }
    if (probe == Probe::kRead) return last;
    // By now the page has been read up to its end mark, whose sense is not fetched. The sense the
    // caller requests next is therefore the one the release raised.
    return host.Run(UnitCmd(0xE7, 0), 0);
}

class EmulatorFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(EmulatorFault, ReportsTheScannersSense)
{
    const FaultCase& c = GetParam();
    // The case's lines follow the device and sheet lines. Two sheets are loaded, so a fault can
    // concern the first page while another still waits.
    UsbHost host(std::string("device\nsheets count=2\n") + c.profile);
    ASSERT_TRUE(host.opened());
    const Exchange x = RunProbe(host, c.probe);
    ASSERT_EQ(x.rc, 0);
    ASSERT_EQ(x.status, c.status);
    // Without a check condition there is no sense to compare; the case with status byte 1 ends
    // here.
    if (c.status != 2) return;
    const std::vector<uint8_t> sense = host.RequestSense();
    // The key is the low four bits of byte 5, so the upper bits are masked off before comparing.
    EXPECT_EQ(sense[5] & 0x0F, c.key);
    EXPECT_EQ(Be16(&sense[7]), c.ascq);
    if (c.info >= 0) {
        EXPECT_EQ(Be32(&sense[9]), static_cast<uint32_t>(c.info));
    }
}

// The info values follow from where the fault falls within its read. The jam at 1500 hits the
// second read, which began at 1000, giving 500; the cancel at 2100 hits the third, which began at
// 2000, giving 100. The multifeed at 100 is a warning that does not cut the data, so the first
// read still counts all 1000 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmulatorFault,
    ::testing::Values(
        FaultCase{"JamMidPage", "fault jam offset=1500\n", Probe::kRead, 2, 0, 0x8001, 500},
        FaultCase{"StapleAtStart", "fault staple sheet=1\n", Probe::kRead, 2, 0, 0x8025, 0},
        FaultCase{"HardwareCancel", "fault hw_cancel offset=2100\n", Probe::kRead, 2, 11, 0, 100},
        FaultCase{"MultifeedWarnsWholeRead", "fault multifeed offset=100\n", Probe::kRead, 2, 0, 0x8005, 1000},
        FaultCase{"CoverOpen", "fault cover_open\n", Probe::kReserve, 2, 0, 0x8002, -1},
        FaultCase{"PickUpRoller", "fault pickup\n", Probe::kReserve, 2, 0, 0x8015, -1},
        FaultCase{"NextPageMissed", "fault next_page_missed\n", Probe::kReserve, 2, 0, 0x801D, -1},
        FaultCase{"Busy", "fault busy at=reserve\n", Probe::kReserve, 2, 0, 0x9000, -1},
        FaultCase{"Locked", "fault locked at=reserve\n", Probe::kReserve, 2, 0, 0x1504, -1},
        FaultCase{"WarmingUp", "fault warmup at=reserve\n", Probe::kReserve, 2, 2, 0, -1},
        FaultCase{"SenseKeyZeroSuccess", "fault sense at=reserve key=0 asc=0x0006 response=0x71\n", Probe::kReserve,
                  2, 0, 0x0006, -1},
        FaultCase{"MultifeedAtRelease", "fault multifeed at=release\n", Probe::kRelease, 2, 0, 0x8005, -1},
        FaultCase{"SkewAtRelease", "fault skew at=release\n", Probe::kRelease, 2, 0, 0x801C, -1},
        FaultCase{"SkewAtMediaCheck", "fault skew at=media\n", Probe::kMediaCheck, 2, 0, 0x801C, -1},
        FaultCase{"NvmWriteError", "fault nvm_write_error code=0x85\n", Probe::kNvmWrite, 2, 0, 0x4403, -1},
        FaultCase{"UnknownAsc", "fault sense asc=0x8006 cmd=0xE2\n", Probe::kInquiryHead, 2, 0, 0x8006, -1},
        FaultCase{"StatusByteOne", "fault status value=1 cmd=0xE2\n", Probe::kInquiryHead, 1, 0, 0, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// A way for a page to end, with the code and the count of valid bytes expected in the sense of the
// read that meets it.
struct EndMarkCase {
    const char* name;
    const char* profile;
    uint16_t ascq;
    uint32_t info;
};

// Sets the window, picks the sheet and reads it until a read ends in a check condition:
// that read's sense, or nothing when none did.
std::vector<uint8_t> SenseOfThePagesEnd(UsbHost& host)
{
    // A failed setup step gives an empty vector, which callers must check before indexing into the
    // sense.
    if (!host.opened() || host.Run(WindowCmd(), 0, kWindow).status != 0 || host.Run(UnitCmd(0xE6, 0), 0).status != 0)
        return {};
    Exchange x;
    // Four reads are one more than a full page needs, which bounds the loop if no end mark comes.
    // The sense is requested right after the read that raised it.
    for (int i = 0; i < 4 && x.status != 2; ++i) x = host.Run(ReadCmd(0x0000, 1000), 1000);
    return x.status == 2 ? host.RequestSense() : std::vector<uint8_t>{};
}

class EmulatorEndMark : public ::testing::TestWithParam<EndMarkCase> {};

TEST_P(EmulatorEndMark, ReplacesOrCutsTheEndOfPage)
{
    UsbHost host(std::string("device\n") + GetParam().profile);
    const std::vector<uint8_t> sense = SenseOfThePagesEnd(host);
    ASSERT_FALSE(sense.empty());
    EXPECT_EQ(Be16(&sense[7]), GetParam().ascq);
    EXPECT_EQ(Be32(&sense[9]), GetParam().info);
}

// The info is what the last read still found. A full page leaves 2560 - 2000 = 560 bytes for the
// third read; 20 lines are 1280 bytes and leave 280 for the second; a piece of 10 lines ends at
// 640, inside the first.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmulatorEndMark,
    ::testing::Values(EndMarkCase{"Blank", "sheets count=1\nfault blank\n", 0x8021, 560},
                      EndMarkCase{"EndOfScan", "sheets count=1\nfault eos\n", 0x8026, 560},
                      EndMarkCase{"EopWithMultifeed", "sheets count=1 length=20\nfault eop_multifeed\n", 0x8016, 280},
                      EndMarkCase{"EndOfFilePiece", "sheets count=1 eof_lines=10\n", 0x8022, 640}),
    [](const auto& info) { return std::string(info.param.name); });

// The page values of an `image` statement stand in the sense of the page's end and in the
// image-information answer in place of the true ones; the others stay true.
TEST(EmulatorPageValues, LieAsTheProfileSays)
{
    UsbHost host("device\nsheets count=1 length=20\nimage width=7 bpl=0 dri=65535\n");
    const std::vector<uint8_t> sense = SenseOfThePagesEnd(host);
    ASSERT_FALSE(sense.empty());
    // The sense carries the page values 15 bytes further on than the image-information answer
    // does: width at 19 against 4, height at 23 against 8, and so on. Both places are checked so
    // that they cannot drift apart.
    EXPECT_EQ(Be32(&sense[19]), 7u);
    EXPECT_EQ(Be32(&sense[23]), 20u);  // the height, true
    EXPECT_EQ(Be16(&sense[31]), 65535u);
    EXPECT_EQ(Be32(&sense[33]), 0u);
    const Exchange info = host.Run(ReadCmd(0x0043, 36), 36);
    ASSERT_EQ(info.status, 0);
    EXPECT_EQ(Be32(&info.data[4]), 7u);
    EXPECT_EQ(Be32(&info.data[8]), 20u);
    EXPECT_EQ(Be16(&info.data[16]), 65535u);
    EXPECT_EQ(Be32(&info.data[18]), 0u);
}

// Expected course of a page whose warning lies beyond its data. The marks and valid vectors run in
// parallel, with one entry for each check condition in the order the reads raise them.
struct WarningAtEndCase {
    const char* name;
    const char* fault;
    int lengthLines;  // of 64-byte lines; the host reads 1000 bytes at a time
    std::vector<uint16_t> marks;
    std::vector<uint32_t> valid;
    uint16_t release;  // the code the sheet's release raises, 0 none
};

class EmulatorWarningPastTheEnd : public ::testing::TestWithParam<WarningAtEndCase> {};

// A warning placed past a short side's end rides on the side's last read of whole data (the
// host takes such a read whole), and the end of page follows with the rest. A side shorter
// than a read has none: a multifeed then ends its page as end of page with multifeed, and a
// skew comes with the sheet's release.
TEST_P(EmulatorWarningPastTheEnd, EndsThePage)
{
    const WarningAtEndCase& c = GetParam();
    UsbHost host("device\nsheets count=1 length=" + std::to_string(c.lengthLines) + "\nfault " + c.fault +
                 " offset=5000\n");
    ASSERT_TRUE(host.opened());
    ASSERT_EQ(host.Run(WindowCmd(), 0, kWindow).status, 0);
    ASSERT_EQ(host.Run(UnitCmd(0xE6, 0), 0).status, 0);
    std::vector<uint16_t> marks;
    std::vector<uint32_t> valid;
    // A warning does not end the page, so reading goes on until the end of page, plain (0x8004) or
    // with multifeed (0x8016). The limit of six reads keeps a missing end mark from looping
    // forever.
    for (int i = 0; i < 6 && (marks.empty() || (marks.back() != 0x8004 && marks.back() != 0x8016)); ++i) {
        if (host.Run(ReadCmd(0x0000, 1000), 1000).status != 2) continue;
        const std::vector<uint8_t> sense = host.RequestSense();
        marks.push_back(Be16(&sense[7]));
        valid.push_back(Be32(&sense[9]));
    }
    EXPECT_EQ(marks, c.marks);
    EXPECT_EQ(valid, c.valid);
    // The release comes after the end of page, which is when a warning that no read could carry is
    // due.
    const Exchange release = host.Run(UnitCmd(0xE7, 0), 0);
    ASSERT_EQ(release.status, c.release ? 2 : 0);
    if (c.release) {
        EXPECT_EQ(Be16(&host.RequestSense()[7]), c.release);
    }
}

// Twenty lines are 1280 bytes: the first read is all data and carries the warning with 1000, and
// the second ends the page with 280. Ten lines are 640 bytes, so the first read already needs
// filler and cannot carry a warning.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmulatorWarningPastTheEnd,
    ::testing::Values(WarningAtEndCase{"Multifeed", "multifeed", 20, {0x8005, 0x8004}, {1000, 280}, 0},
                      WarningAtEndCase{"Skew", "skew", 20, {0x801C, 0x8004}, {1000, 280}, 0},
                      WarningAtEndCase{"MultifeedOnAShortSide", "multifeed", 10, {0x8016}, {640}, 0},
                      WarningAtEndCase{"SkewOnAShortSide", "skew", 10, {0x8004}, {640}, 0x801C}),
    [](const auto& info) { return std::string(info.param.name); });

// The control id is checked separately in the two phases. The reserve has a wrong one in its
// status though the status byte is 0; the NVM read has a wrong one in the first two data bytes
// while its status keeps the right one.
TEST(EmulatorProtocolFault, WrongControlIdInStatusOrData)
{
    UsbHost host("device\nfault ctrlid where=status cmd=0xE6\nfault ctrlid where=data code=0x0069\n");
    ASSERT_TRUE(host.opened());
    const Exchange reserve = host.Run(UnitCmd(0xE6, 2), 0);
    EXPECT_EQ(reserve.status, 0);
    EXPECT_NE(reserve.statusCtrl, kCtrlId);
    const Exchange nvm = host.Run(ReadCmd(0x0069, 5), 5);
    EXPECT_NE(Be16(&nvm.data[0]), kCtrlId);
    EXPECT_EQ(nvm.statusCtrl, kCtrlId);
}

// The rc is the libusb error that Run must hand back for the window command.
struct TransportCase {
    const char* name;
    const char* profile;
    int rc;
};

class EmulatorTransportFault : public ::testing::TestWithParam<TransportCase> {};

// A silent or broken device ends the host's wait with a libusb error, never a hang.
TEST_P(EmulatorTransportFault, EndsTheExchangeWithALibusbError)
{
    UsbHost host(std::string("device\n") + GetParam().profile);
    ASSERT_TRUE(host.opened());
    // Setting the window uses a control transfer for the command, bulk out for the data and bulk
    // in for the status, so this one exchange can meet a fault on any of the three endpoints.
    EXPECT_EQ(host.Run(WindowCmd(), 0, kWindow).rc, GetParam().rc);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EmulatorTransportFault,
    ::testing::Values(TransportCase{"Hang", "fault hang cmd=0xE4\n", LIBUSB_ERROR_TIMEOUT},
                      TransportCase{"ControlIo", "fault usb error=io endpoint=control\n", LIBUSB_ERROR_IO},
                      TransportCase{"BulkOutPipe", "fault usb error=pipe endpoint=bulk_out\n", LIBUSB_ERROR_PIPE},
                      TransportCase{"BulkInNoDevice", "fault usb error=no_device endpoint=bulk_in\n",
                                    LIBUSB_ERROR_NO_DEVICE},
                      TransportCase{"Gone", "fault disconnect cmd=0xE4\n", LIBUSB_ERROR_NO_DEVICE}),
    [](const auto& info) { return std::string(info.param.name); });

// The host asks for five bytes and the device sends fewer. The expected result is a timeout, not a
// success with partial data.
TEST(EmulatorProtocolFault, ShortDataLeavesTheHostWaitingUntilTheBound)
{
    UsbHost host("device\nfault short cmd=0xE2 bytes=3\n");
    ASSERT_TRUE(host.opened());
    Command c = Cmd(0xE2);
    c[10] = 5;
    EXPECT_EQ(host.Run(c, 5).rc, LIBUSB_ERROR_TIMEOUT);
}

TEST(EmulatorProtocolFault, ZeroLengthTransfersPrecedeTheStatus)
{
    UsbHost host("device\nfault zlp cmd=0xE6 bytes=2\n");
    ASSERT_TRUE(host.opened());
    const Command c = UnitCmd(0xE6, 2);
    // The command is sent through libusb directly instead of through Run, so that each bulk-in
    // transfer after it can be looked at singly. The cast is needed because libusb takes a
    // non-const buffer even for outgoing data.
    ASSERT_EQ(libusb_control_transfer(host.handle(), 0x40, 4, 0, 0, const_cast<uint8_t*>(c.data()), 12, 0), 12);
    uint8_t status[3];
    int n = -1;
    // The fault's bytes=2 asks for two empty transfers. Each succeeds with length 0, and the three
    // status bytes arrive in the third.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(libusb_bulk_transfer(host.handle(), 0x81, status, 3, &n, 0), 0);
        EXPECT_EQ(n, 0);
    }
    ASSERT_EQ(libusb_bulk_transfer(host.handle(), 0x81, status, 3, &n, 0), 0);
    EXPECT_EQ(n, 3);
}

TEST(EmulatorProtocolFault, DisconnectMidPageLeavesTheBus)
{
    UsbHost host("device\nsheets count=1\nfault disconnect at=read offset=1500\n");
    ASSERT_TRUE(host.opened());
    ASSERT_EQ(host.Run(WindowCmd(), 0, kWindow).status, 0);
    ASSERT_EQ(host.Run(UnitCmd(0xE6, 0), 0).status, 0);
    EXPECT_EQ(host.Run(ReadCmd(0x0000, 1000), 1000).status, 0);
    // This read spans 1000 to 2000 and so reaches the offset 1500. The device stays gone
    // afterwards: the release fails the same way and the device list is empty.
    EXPECT_EQ(host.Run(ReadCmd(0x0000, 1000), 1000).rc, LIBUSB_ERROR_NO_DEVICE);
    EXPECT_EQ(host.Run(UnitCmd(0xE7, 0), 0).rc, LIBUSB_ERROR_NO_DEVICE);
    libusb_device** list = nullptr;
    EXPECT_EQ(libusb_get_device_list(nullptr, &list), 0);
    libusb_free_device_list(list, 1);
}

// The transfer of the read that reaches the offset throws, as a stand-in that ran out of
// memory there would; the reads before it are whole and the device still answers after it.
// Placed at a command, that command's transfer throws.
TEST(EmulatorProtocolFault, ThrowFromTheTransferOfTheReadThatReachesTheOffset)
{
    UsbHost host("device\nsheets count=1\nfault throw at=read offset=1500\nfault throw cmd=0xE8\n");
    ASSERT_TRUE(host.opened());
    ASSERT_EQ(host.Run(WindowCmd(), 0, kWindow).status, 0);
    ASSERT_EQ(host.Run(UnitCmd(0xE6, 0), 0).status, 0);
    EXPECT_EQ(host.Run(ReadCmd(0x0000, 1000), 1000).status, 0);
    EXPECT_THROW(host.Run(ReadCmd(0x0000, 1000), 1000), std::bad_alloc);
    // The exception must not leave the sheet or the device stuck, so the release after it has to
    // succeed.
    EXPECT_EQ(host.Run(UnitCmd(0xE7, 0), 0).status, 0);
    Command media = Cmd(0xE8);
    media[10] = 5;
    EXPECT_THROW(host.Run(media, 5), std::bad_alloc);
    // The log names commands by opcode, A8 for the read and E8 for the media check, and must
    // record a throw for both.
    const std::string log = pelvox::emulator_control::Log();
    EXPECT_NE(log.find("cmd=A8 throw"), std::string::npos) << log;
    EXPECT_NE(log.find("cmd=E8 throw"), std::string::npos) << log;
}

TEST(EmulatorDeviceState, LampWarmsUpThenIsReadyAndCanBeSwitchedOn)
{
    UsbHost warm("device warm_polls=2\n");
    ASSERT_TRUE(warm.opened());
    // Byte 4 is the lamp state: 0 off, 1 ready, 2 warming up. Each query uses up one of the two
    // warm polls, so the third is the first to answer 1.
    for (uint8_t expected : {2, 2, 1}) EXPECT_EQ(warm.Run(ReadCmd(0x00A0, 5), 5).data[4], expected);

    UsbHost off("device lamp=off\n");
    ASSERT_TRUE(off.opened());
    EXPECT_EQ(off.Run(ReadCmd(0x00A0, 5), 5).data[4], 0);
    // The block sent has the layout of the answer, with the wanted lamp state in its last byte.
    ASSERT_EQ(off.Run(SendCmd(0x00A0, 5), 0, {0, 0, 1, 5, 1}).status, 0);
    EXPECT_EQ(off.Run(ReadCmd(0x00A0, 5), 5).data[4], 1);
}

TEST(EmulatorDeviceState, MalformedRecordsComeAsTheProfileSays)
{
    UsbHost host("device\ninquiry 2=1 3=0x01 4=0x2C\nnvm length=600 version=3\n");
    ASSERT_TRUE(host.opened());
    Command c = Cmd(0xE2);
    c[10] = 5;
    const Exchange inquiry = host.Run(c, 5);
    EXPECT_EQ(inquiry.data[2], 1);
    // The profile sets single bytes, and 0x01 followed by 0x2C reads as the big-endian number
    // 0x012C, which is 300.
    EXPECT_EQ(Be16(&inquiry.data[3]), 300);
    const Exchange nvm = host.Run(ReadCmd(0x0069, 5), 5);
    EXPECT_EQ(nvm.data[2], 3);
    EXPECT_EQ(Be16(&nvm.data[3]), 600);
}

TEST(EmulatorDeviceState, CalibrationFormatFollowsTheWindow)
{
    UsbHost host("device targets=200,0,200\n");
    ASSERT_TRUE(host.opened());
    ASSERT_EQ(host.Run(WindowCmd(), 0, kWindow).status, 0);
    const Exchange format = host.Run(ReadCmd(0x0060, 36), 36);
    EXPECT_EQ(Be16(&format.data[4]), 64);
    EXPECT_EQ(format.data[8], 0);  // calibration needed
    EXPECT_EQ(Be16(&format.data[15]), 0);
    // The sample size is built from the format answer, so the format must be read first: 64 pixels
    // times the two factors in bytes 6 and 7, plus a five-byte head. The first sample thus stands
    // at byte 5, where the first target value, 200, is expected.
    const uint32_t size = 64 * format.data[6] * format.data[7] + 5;
    const Exchange samples = host.Run(ReadCmd(0x0062, size), size);
    EXPECT_EQ(Be16(&samples.data[0]), kCtrlId);
    EXPECT_EQ(samples.data[5], 200);
}

}  // namespace
