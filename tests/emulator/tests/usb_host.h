// A minimal host for the emulator's own tests: the command exchange of the scanner's USB
// protocol (command block, data phase, status) done with plain libusb calls.
#pragma once

#include <libusb-1.0/libusb.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pelvox::emulator::testing {

constexpr uint16_t kCtrlId = 0x1234;
using Command = std::array<uint8_t, 12>;

Command Cmd(uint8_t opcode);
Command ReadCmd(uint16_t code, uint32_t length);
Command SendCmd(uint16_t code, uint32_t length);
Command UnitCmd(uint8_t opcode, uint8_t arg);  // reserve, release, request sense argument
Command WindowCmd();
// A 96-byte window: method 1/4/5, format bit and depth, pixels x lines at 300 dpi.
std::vector<uint8_t> Window(uint16_t method, uint32_t format, uint32_t bitsPerPixel, uint32_t pixels, uint32_t lines,
                            uint8_t transferKind = 0, uint8_t variant = 0);

struct Exchange {
    int rc = 0;             // libusb error of the first failing transfer, else 0
    int status = -1;        // status byte
    uint16_t statusCtrl = 0;
    std::vector<uint8_t> data;
};

class UsbHost {
public:
    // Loads the profile into the emulator and opens the first device (or the one whose
    // serial is given), claiming interface 0.
    explicit UsbHost(const std::string& profile, const std::string& serial = "");
    ~UsbHost();
    UsbHost(const UsbHost&) = delete;
    UsbHost& operator=(const UsbHost&) = delete;

    bool opened() const { return handle_ != nullptr; }
    libusb_device_handle* handle() const { return handle_; }
    Exchange Run(const Command& cmd, size_t inLength, const std::vector<uint8_t>& out = {});
    std::vector<uint8_t> RequestSense();

private:
    libusb_context* ctx_ = nullptr;
    libusb_device_handle* handle_ = nullptr;
};

uint32_t Be32(const uint8_t* p);
uint16_t Be16(const uint8_t* p);

}  // namespace pelvox::emulator::testing
