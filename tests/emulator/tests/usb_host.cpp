/*
 * Builds the 12-byte command blocks and window records for the emulator's tests and runs them over
 * libusb the way a scanner host would. A UsbHost loads a profile, opens and claims one device, and
 * Run then sends the command on the control pipe, moves an optional data phase over the bulk
 * endpoints and reads three status bytes. A transfer error ends the exchange and lands in rc,
 * while a refusal by the device shows in status. Callers check opened() first, because the
 * constructor has no return value to report a failure with.
 */
#include "tests/emulator/tests/usb_host.h"

#include <gtest/gtest.h>

#include "tests/emulator/emulator_control.h"

namespace pelvox::emulator::testing {
namespace {

void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A bulk read may deliver less than was asked for, so this keeps reading at the growing offset
// until length bytes are in or a transfer fails.
int ReadAll(libusb_device_handle* h, uint8_t* data, size_t length)
{
    size_t got = 0;
    while (got < length) {
        int n = 0;
        const int rc = libusb_bulk_transfer(h, 0x81, data + got, static_cast<int>(length - got), &n, 0);
        if (rc) return rc;
        got += static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace

uint32_t Be32(const uint8_t* p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The control ID goes out in bytes 1 and 2 and comes back at the head of the status, which lets a
// test check that the answer belongs to its command.
Command Cmd(uint8_t opcode)
{
    Command c{};
    c[0] = opcode;
    c[1] = kCtrlId >> 8;
    c[2] = kCtrlId & 0xFF;
    return c;
}

Command ReadCmd(uint16_t code, uint32_t length)
{
    Command c = Cmd(0xA8);
    c[3] = static_cast<uint8_t>(code >> 8);
    c[4] = static_cast<uint8_t>(code);
    Put32(&c[7], length);
    return c;
}

Command SendCmd(uint16_t code, uint32_t length)
{
    Command c = ReadCmd(code, length);
    c[0] = 0xAA;
    return c;
}

Command UnitCmd(uint8_t opcode, uint8_t arg)
{
    Command c = Cmd(opcode);
    c[11] = arg;
    // Request sense has to name its reply size; 44 must match the length RequestSense reads.
    if (opcode == 0xE3) c[10] = 44;
    return c;
}

Command WindowCmd()
{
    Command c = Cmd(0xE4);
    c[10] = 96;
    return c;
}

std::vector<uint8_t> Window(uint16_t method, uint32_t format, uint32_t bpp, uint32_t pixels, uint32_t lines,
                            uint8_t transferKind, uint8_t variant)
{
    std::vector<uint8_t> w(96, 0);
    w[2] = 2;
    w[4] = 96;
    w[5] = 300 >> 8;
    w[6] = 300 & 0xFF;
    w[23] = w[25] = 300 >> 8;
    w[24] = w[26] = 300 & 0xFF;
    Put32(&w[15], pixels);
    Put32(&w[19], lines);
    Put32(&w[27], pixels);
    Put32(&w[31], lines);
    // Bytes per line: 24 bits at 2400 pixels give 7200. The division rounds down.
    Put32(&w[35], bpp * pixels / 8);
    Put32(&w[39], format);
    w[43] = static_cast<uint8_t>(method >> 8);
    w[44] = static_cast<uint8_t>(method);
    w[45] = transferKind;
    w[46] = variant;
    w[47] = transferKind ? 0x84 : 0;
    return w;
}

UsbHost::UsbHost(const std::string& profile, const std::string& serial)
{
    if (pelvox_emulator_load_profile(profile.c_str()) != 0) {
        ADD_FAILURE() << pelvox_emulator_last_error();
        // handle_ stays null, so opened() tells the test to stop.
        return;
    }
    pelvox_emulator_log_clear();
    libusb_init(&ctx_);
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(ctx_, &list);
    for (ssize_t i = 0; i < n && !handle_; ++i) {
        libusb_device_handle* h = nullptr;
        if (libusb_open(list[i], &h) != 0) continue;
        // Room for the 126 characters of the longest string plus its zero, so serials are compared
        // uncut.
        unsigned char text[130] = {};
        libusb_get_string_descriptor_ascii(h, 3, text, sizeof text);
        // A device with another serial, or one that refuses the claim, is closed and the search
        // moves on to the next.
        if ((serial.empty() || serial == reinterpret_cast<char*>(text)) && libusb_claim_interface(h, 0) == 0) handle_ = h;
        else libusb_close(h);
    }
    libusb_free_device_list(list, 1);
}

UsbHost::~UsbHost()
{
    if (handle_) {
        libusb_release_interface(handle_, 0);
        libusb_close(handle_);
    }
    libusb_exit(ctx_);
}

// The data phase runs one way at most: out is sent only when inLength is 0.
Exchange UsbHost::Run(const Command& cmd, size_t inLength, const std::vector<uint8_t>& out)
{
    Exchange x;
    const int sent = libusb_control_transfer(handle_, 0x40, 0x04, 0, 0, const_cast<uint8_t*>(cmd.data()), 12, 0);
    if (sent != 12) {
        x.rc = sent < 0 ? sent : LIBUSB_ERROR_IO;
        return x;
    }
    if (inLength) {
        x.data.resize(inLength);
        if ((x.rc = ReadAll(handle_, x.data.data(), inLength))) return x;
    } else if (!out.empty()) {
        int n = 0;
        if ((x.rc = libusb_bulk_transfer(handle_, 0x02, const_cast<uint8_t*>(out.data()), static_cast<int>(out.size()), &n, 0)))
            return x;
    }
    uint8_t status[3];
    if ((x.rc = ReadAll(handle_, status, 3))) return x;
    x.statusCtrl = Be16(status);
    x.status = status[2];
    return x;
}

std::vector<uint8_t> UsbHost::RequestSense()
{
    Exchange x = Run(UnitCmd(0xE3, 0), 44);
    EXPECT_EQ(x.rc, 0);
    EXPECT_EQ(x.status, 0);
    return x.data;
}

}  // namespace pelvox::emulator::testing
