// The emulated USB bus of the process: the devices of the scenario with their USB state
// (configuration, claimed interface). Built on first use from the profile that
// PELVOX_EMULATOR_PROFILE names (or the default scenario) and rebuilt by a reload.
#pragma once

#include <libusb-1.0/libusb.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/emulator/scanner_device.h"

namespace pelvox::emulator {

struct BusDevice;

}  // namespace pelvox::emulator

// libusb's opaque types, as this stand-in defines them.
struct libusb_context {
    int users = 0;
};

struct libusb_device {
    pelvox::emulator::BusDevice* bus = nullptr;
};

struct libusb_device_handle {
    libusb_device* device = nullptr;
};

namespace pelvox::emulator {

struct BusDevice {
    explicit BusDevice(const DeviceProfile& p) : scanner(p) { usb.bus = this; }
    ScannerDevice scanner;
    libusb_device usb;
    std::mutex mutex;
    int configuration = 0;
    libusb_device_handle* claimedBy = nullptr;
    int claims = 0;  // claims asked for, answered or not
};

class UsbBus {
public:
    static UsbBus& Instance();

    // Replaces the devices with those of a profile; false (bus unchanged) on a parse error.
    bool Load(const std::string& profileText, std::string* error);
    std::vector<BusDevice*> Present();
    BusDevice* FindBySerial(const std::string& serial);
    int ListError();
    // Bound of every blocking wait, in milliseconds (PELVOX_EMULATOR_TIMEOUT_MS, default 5000).
    unsigned WaitBound() const { return waitBoundMs_; }
    std::string LastError();

private:
    UsbBus();
    std::mutex mutex_;
    std::vector<std::unique_ptr<BusDevice>> devices_;
    // Devices of earlier loads stay allocated: a caller may still hold their pointers.
    std::vector<std::unique_ptr<BusDevice>> retired_;
    int listError_ = 0;
    unsigned waitBoundMs_ = 5000;
    std::string lastError_;
};

}  // namespace pelvox::emulator
