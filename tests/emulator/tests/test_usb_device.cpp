// The stand-in at the libusb level: bus listing, descriptors, strings, interface set-up
// and the command/status exchange.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/emulator/emulator_control.h"
#include "tests/emulator/tests/usb_host.h"

using namespace pelvox::emulator::testing;

namespace {

// Blocking waits of these tests end after 300 ms instead of the default bound.
const int kShortBound = setenv("PELVOX_EMULATOR_TIMEOUT_MS", "300", 1);

// count is signed because it also carries libusb's negative error codes. serials gains an entry
// only for a device that opened, so it can be shorter than descriptors.
struct Listing {
    ssize_t count = 0;
    std::vector<libusb_device_descriptor> descriptors;
    std::vector<std::string> serials;
};

// Loads a profile and takes a snapshot of the whole bus through the public libusb calls. Checks
// here are EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and
// cannot stand in a function that returns one.
Listing List(const std::string& profile)
{
    Listing out;
    EXPECT_EQ(pelvox_emulator_load_profile(profile.c_str()), 0) << pelvox_emulator_last_error();
    libusb_context* ctx = nullptr;
    libusb_init(&ctx);
    libusb_device** list = nullptr;
    // On a list error count is negative and list is null, so the loop below does not run and the
    // free at the end has nothing to release.
    out.count = libusb_get_device_list(ctx, &list);
    for (ssize_t i = 0; i < out.count; ++i) {
        libusb_device_descriptor d;
        EXPECT_EQ(libusb_get_device_descriptor(list[i], &d), 0);
        out.descriptors.push_back(d);
        libusb_device_handle* h = nullptr;
        if (libusb_open(list[i], &h) == 0) {
            // Zeroed so that a failed string read leaves an empty serial instead of stray bytes.
            unsigned char s[256] = {};
            libusb_get_string_descriptor_ascii(h, d.iSerialNumber, s, sizeof s);
            out.serials.emplace_back(reinterpret_cast<char*>(s));
            libusb_close(h);
        }
    }
    libusb_free_device_list(list, 1);
    libusb_exit(ctx);
    return out;
}

// The bus reads its wait bound from the environment once, when it is first built. kShortBound is
// therefore set while the program's globals are initialised, ahead of the first emulator call, and
// the cast below marks it as used.
TEST(EmulatorBus, ListsTheScenarioDevices)
{
    (void)kShortBound;
    const Listing two = List("device serial=A1\ndevice serial=B2\n");
    // Fatal on purpose: the lines below index the first two descriptors.
    ASSERT_EQ(two.count, 2);
    EXPECT_EQ(two.descriptors[0].idVendor, 0xFE11);
    EXPECT_EQ(two.descriptors[0].idProduct, 0x0A01);
    EXPECT_EQ(two.descriptors[1].idVendor, two.descriptors[0].idVendor);
    EXPECT_NE(two.descriptors[0].iSerialNumber, 0);
    EXPECT_EQ(two.serials, (std::vector<std::string>{"A1", "B2"}));

    // An empty profile is a valid scenario without devices, not a parse error, since List also
    // expects the load to succeed.
    EXPECT_EQ(List("").count, 0);
    // The profile has a device, yet the list error wins because it is looked up before the devices
    // are gathered.
    EXPECT_EQ(List("bus list_error=no_mem\ndevice\n").count, LIBUSB_ERROR_NO_MEM);
    EXPECT_EQ(List("device repeat=130\n").count, 130);
}

TEST(EmulatorBus, ConfigurationDescribesTheProfileEndpoints)
{
    // Each endpoints entry is address:attributes in hex, in the order the descriptor lists them:
    // 02:42 becomes endpoint[1] with address 0x02 and attributes 0x42.
    ASSERT_EQ(pelvox_emulator_load_profile("device endpoints=81:02,02:42,83:03 config=2\n"), 0);
    // A null context is libusb's default one, so no libusb_init is needed here; the profile load
    // has already built the bus.
    libusb_device** list = nullptr;
    ASSERT_EQ(libusb_get_device_list(nullptr, &list), 1);
    libusb_config_descriptor* config = nullptr;
    ASSERT_EQ(libusb_get_active_config_descriptor(list[0], &config), 0);
    EXPECT_EQ(config->bConfigurationValue, 2);
    ASSERT_EQ(config->bNumInterfaces, 1);
    const libusb_interface_descriptor& alt = config->interface[0].altsetting[0];
    ASSERT_EQ(alt.bNumEndpoints, 3);
    EXPECT_EQ(alt.endpoint[0].bEndpointAddress, 0x81);
    EXPECT_EQ(alt.endpoint[1].bmAttributes, 0x42);  // extra bits reach the host unchanged
    EXPECT_EQ(alt.endpoint[2].bmAttributes, 0x03);
    libusb_free_config_descriptor(config);
    libusb_free_device_list(list, 1);
}

TEST(EmulatorBus, StringsAreAsciiAndCutToTheBuffer)
{
    // With the leading "../" the serial has 203 characters, more than both the 126 a string
    // descriptor can hold and the 64-byte buffer, so the buffer sets the cut.
    const std::string longSerial(200, 'S');
    UsbHost host("device serial=../" + longSerial + " manufacturer=ACME product=pelvox_lima\n");
    ASSERT_TRUE(host.opened());
    unsigned char text[64];
    // The return value counts characters without the terminating zero: 4 for ACME, and 63 for the
    // serial cut to 64 bytes.
    EXPECT_EQ(libusb_get_string_descriptor_ascii(host.handle(), 1, text, sizeof text), 4);
    EXPECT_STREQ(reinterpret_cast<char*>(text), "ACME");
    EXPECT_EQ(libusb_get_string_descriptor_ascii(host.handle(), 3, text, sizeof text), 63);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text), 3), "../");
    // The standard request gives the same text as UTF-16.
    unsigned char raw[64];
    // The value carries the descriptor type in its high byte and the string index in its low byte.
    // 0x0409 is the language ID for US English.
    const int n = libusb_control_transfer(host.handle(), 0x80, LIBUSB_REQUEST_GET_DESCRIPTOR, (LIBUSB_DT_STRING << 8) | 1,
                                          0x0409, raw, sizeof raw, 0);
    // Two header bytes (length and type) plus four characters of two bytes each make 10, so the
    // text starts at raw[2], low byte first.
    ASSERT_EQ(n, 10);
    EXPECT_EQ(raw[2], 'A');
    EXPECT_EQ(raw[3], 0);
}

// call selects the libusb function to try and also becomes the test's name, so it has to be unique
// among the cases and made of characters GoogleTest allows in names.
struct SetupFault {
    const char* profile;
    const char* call;
    int expected;
};

class EmulatorSetupFault : public ::testing::TestWithParam<SetupFault> {};

TEST_P(EmulatorSetupFault, AnswersTheInjectedError)
{
    ASSERT_EQ(pelvox_emulator_load_profile(GetParam().profile), 0) << pelvox_emulator_last_error();
    libusb_device** list = nullptr;
    ASSERT_EQ(libusb_get_device_list(nullptr, &list), 1);
    libusb_device_handle* h = nullptr;
    // For the "open" case this is already the answer under test. The other cases require it to be
    // 0 and then overwrite it with the result of their own call.
    int rc = libusb_open(list[0], &h);
    const std::string call = GetParam().call;
    if (call != "open") {
        ASSERT_EQ(rc, 0);
        if (call == "claim") rc = libusb_claim_interface(h, 0);
        if (call == "string") {
            unsigned char s[32];
            rc = libusb_get_string_descriptor_ascii(h, 2, s, sizeof s);
        }
        // rc receives the configuration value here, not the return code, so the expected 0 of that
        // case means an unconfigured device.
        if (call == "config") libusb_get_configuration(h, &rc);
        libusb_close(h);
    }
    EXPECT_EQ(rc, GetParam().expected);
    libusb_free_device_list(list, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, EmulatorSetupFault,
                         ::testing::Values(SetupFault{"device open=access\n", "open", LIBUSB_ERROR_ACCESS},
                                           SetupFault{"device claim=busy\n", "claim", LIBUSB_ERROR_BUSY},
                                           SetupFault{"device strings=pipe\n", "string", LIBUSB_ERROR_PIPE},
                                           SetupFault{"device config_unset=1\n", "config", 0}),
                         [](const ::testing::TestParamInfo<SetupFault>& info) { return std::string(info.param.call); });

// The claim belongs to a handle and not to the process: the host's constructor took interface 0,
// and a second handle to the same device must be turned away.
TEST(EmulatorBus, InterfaceHeldByAnotherHandleIsBusy)
{
    UsbHost host("device\n");
    ASSERT_TRUE(host.opened());
    libusb_device_handle* second = nullptr;
    ASSERT_EQ(libusb_open(libusb_get_device(host.handle()), &second), 0);
    EXPECT_EQ(libusb_claim_interface(second, 0), LIBUSB_ERROR_BUSY);
    // Closing a handle that does not own the claim leaves the host's claim in place.
    libusb_close(second);
}

// Follows the usual two-step read: five bytes are enough to learn the record's length, and a
// second inquiry then fetches all of it.
TEST(EmulatorExchange, InquiryInTwoStepsEchoesTheControlId)
{
    UsbHost host("device\n");
    ASSERT_TRUE(host.opened());
    Command c = Cmd(0xE2);
    c[10] = 5;
    Exchange head = host.Run(c, 5);
    ASSERT_EQ(head.rc, 0);
    EXPECT_EQ(head.status, 0);
    EXPECT_EQ(head.statusCtrl, kCtrlId);
    EXPECT_EQ(head.data[2], 2);
    // Bytes 3 and 4 give the length of the whole record, header included, which is why the same
    // number serves as the read length below.
    const uint16_t full = Be16(&head.data[3]);
    ASSERT_EQ(full, 265);
    c[10] = full & 0xFF;  // only the low 8 bits travel
    Exchange all = host.Run(c, full);
    ASSERT_EQ(all.rc, 0);
    ASSERT_EQ(all.status, 0);
    EXPECT_EQ(Be16(&all.data[16]), 300);
    EXPECT_EQ(Be16(&all.data[54]), 0x0014);
    EXPECT_EQ(all.data[89], 0xDF);
    // Bytes 10 and 11 hold an offset from the start of the record, not the text itself. The long
    // pages below are reached the same way through bytes 48 and 49.
    EXPECT_STREQ(reinterpret_cast<char*>(&all.data[Be16(&all.data[10])]), "pelvox_lima");
    const uint8_t* longPages = &all.data[Be16(&all.data[48])];
    EXPECT_EQ(longPages[0], 3);
}

// The inquiry's allocation byte carries the low 8 bits of the host's length: the device
// sends the whole record when they are its length's or ask at least as much, that many
// bytes when fewer, and refuses a 0 it cannot tell from 256 or 512.
TEST(EmulatorExchange, InquirySendsWhatItsAllocationByteAsks)
{
    // 265 is 0x109, so an allocation byte of 9 stands for the full record, while 5, 44 and 255 are
    // plain counts below 265. A 0 fits 256 and 512, whose low byte is 0, but not 265.
    struct {
        int held;
        uint8_t alloc;
        size_t sent;  // 0: refused
    } cases[] = {{265, 9, 265}, {265, 5, 5}, {265, 44, 44}, {265, 255, 255}, {265, 0, 0},
                 {100, 200, 100}, {100, 100, 100}, {256, 0, 256}, {512, 0, 512}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.held) + " bytes held, allocation byte " + std::to_string(c.alloc));
        UsbHost host("device\ninquiry length=" + std::to_string(c.held) + "\n");
        ASSERT_TRUE(host.opened());
        Command cmd = Cmd(0xE2);
        cmd[10] = c.alloc;
        // With sent at 0, Run skips the data phase and goes straight to the status, which is where
        // a refusal shows.
        const Exchange x = host.Run(cmd, c.sent);
        ASSERT_EQ(x.rc, 0);
        if (c.sent == 0) {
            EXPECT_EQ(x.status, 2);
            EXPECT_EQ(Be16(&host.RequestSense()[7]), 0x2400);
        } else {
            EXPECT_EQ(x.status, 0);
            EXPECT_EQ(x.data[2], 2);
        }
    }
}

// Sense of response code 0x72 or 0x73 comes in descriptor format: ASC and ASCQ right after
// the key, the information in a descriptor.
TEST(EmulatorExchange, DescriptorSenseFollowsItsResponseCode)
{
    // 0xF3 is 0x73 with the top bit set. It must still count as descriptor format, hence the 0x7F
    // mask below.
    for (const uint8_t response : {0x70, 0x71, 0x72, 0xF3}) {
        SCOPED_TRACE(int(response));
        UsbHost host("device\nfault sense key=3 asc=0x8001 cmd=0xE6 response=" + std::to_string(response) + "\n");
        ASSERT_TRUE(host.opened());
        ASSERT_EQ(host.Run(UnitCmd(0xE6, 0), 0).status, 2);
        const std::vector<uint8_t> sense = host.RequestSense();
        EXPECT_EQ(sense[4], response);
        EXPECT_EQ(sense[5], 3);
        const bool descriptor = (response & 0x7F) >= 0x72;
        EXPECT_EQ(Be16(&sense[descriptor ? 6 : 7]), 0x8001);
        if (descriptor) {
            // The 12 bytes are the descriptor's type and length bytes plus the 0x0A bytes that
            // follow them.
            EXPECT_EQ(sense[11], 12);  // one information descriptor
            EXPECT_EQ(sense[12], 0x00);
            EXPECT_EQ(sense[13], 0x0A);
        }
    }
}

// A failed command leaves its sense for one reading. The first request hands it over and clears
// it, so the second reports key 0 and code 0.
TEST(EmulatorExchange, CheckConditionLeavesSenseForOneRequest)
{
    UsbHost host("device\n");
    ASSERT_TRUE(host.opened());
    Exchange x = host.Run(UnitCmd(0xE6, 0), 0);  // no window yet: sequence error
    ASSERT_EQ(x.rc, 0);
    EXPECT_EQ(x.status, 2);
    std::vector<uint8_t> sense = host.RequestSense();
    EXPECT_EQ(sense[4], 0x70);
    EXPECT_EQ(sense[5], 5);
    EXPECT_EQ(Be16(&sense[7]), 0x2C02);
    sense = host.RequestSense();
    EXPECT_EQ(sense[5], 0);
    EXPECT_EQ(Be16(&sense[7]), 0);
    // The host's constructor cleared the log, so this line can only come from the exchange above.
    EXPECT_NE(pelvox::emulator_control::Log().find("cmd=E6 ctrl=0x1234 arg=0 status=2 sense=5/2C02"), std::string::npos);
}

TEST(EmulatorExchange, NvmBlocksAndTagsFollowTheirVersion)
{
    for (int version : {1, 2}) {
        UsbHost host("device nvm=" + std::to_string(version) + "\n");
        ASSERT_TRUE(host.opened());
        Exchange head = host.Run(ReadCmd(0x0069, 5), 5);
        ASSERT_EQ(head.status, 0);
        EXPECT_EQ(head.data[2], version);
        // Version 1 keeps the length in one byte, version 2 in two, so version 2 data starts one
        // byte later.
        const size_t length = version == 1 ? head.data[3] : Be16(&head.data[3]);
        EXPECT_EQ(length, version == 1 ? 132u : 262u);
        // Tag 6 (power saving time) written as the backend does, then read back.
        const std::vector<uint8_t> tag = {0, 0, 1, 2, 0x00, 0x2D};
        ASSERT_EQ(host.Run(SendCmd(0x0105, 6), 0, tag).status, 0);
        Exchange back = host.Run(ReadCmd(0x0105, 6), 6);
        // The reply opens with the control ID of the reading command, although the tag was written
        // with zeros there.
        EXPECT_EQ(Be16(&back.data[0]), kCtrlId);
        EXPECT_EQ(Be16(&back.data[4]), 45);
        // The tag and the block are two views of the same setting, so the 45 written through the
        // tag must turn up here. It sits 70 bytes past the header in both versions: 4 + 70 = 74
        // and 5 + 70 = 75.
        Exchange block = host.Run(ReadCmd(0x0069, static_cast<uint32_t>(length)), length);
        EXPECT_EQ(Be16(&block.data[version == 1 ? 74 : 75]), 45);
        // Tags above 10 exist on version 2 devices only.
        EXPECT_EQ(host.Run(ReadCmd(0x010A, 8), 8).status, version == 1 ? 2 : 0);
    }
}

TEST(EmulatorExchange, ButtonReportsQueueOnTheInterruptEndpoint)
{
    UsbHost host("device serial=BTN\nbutton 01 02 03 04 05 06 07 08\n");
    ASSERT_TRUE(host.opened());
    unsigned char report[8] = {};
    int n = 0;
    // The profile's button line queued this report at load time, so the read finds it waiting.
    ASSERT_EQ(libusb_interrupt_transfer(host.handle(), 0x83, report, 8, &n, 70), 0);
    EXPECT_EQ(n, 8);
    EXPECT_EQ(report[6], 7);
    // The queue is empty again. 70 ms is below the 300 ms bound, so the caller's own time-out
    // applies.
    EXPECT_EQ(libusb_interrupt_transfer(host.handle(), 0x83, report, 8, &n, 70), LIBUSB_ERROR_TIMEOUT);
    const unsigned char next[8] = {9};
    ASSERT_EQ(pelvox_emulator_push_button("BTN", next), 0);
    ASSERT_EQ(libusb_interrupt_transfer(host.handle(), 0x83, report, 8, &n, 70), 0);
    EXPECT_EQ(report[0], 9);
}

}  // namespace
