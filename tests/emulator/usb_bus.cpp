/*
 * Holds the process-wide set of emulated devices and swaps it when a profile is loaded. The
 * constructor reads the environment once and loads the default or named profile; later loads and
 * lookups share the same mutex. Lookups return raw pointers, which stay usable after a reload
 * because replaced devices are kept in a retired list.
 */
#include "tests/emulator/usb_bus.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace pelvox::emulator {

UsbBus& UsbBus::Instance()
{
    // Never destroyed: handles may outlive static destruction in front ends that exit early.
    static UsbBus* bus = new UsbBus;
    return *bus;
}

UsbBus::UsbBus()
{
    if (const char* t = std::getenv("PELVOX_EMULATOR_TIMEOUT_MS"); t && *t) {
        const long v = std::strtol(t, nullptr, 10);
        // Zero, negative or non-numeric text leaves the default bound in place.
        if (v > 0) waitBoundMs_ = static_cast<unsigned>(v);
    }
    std::string text = DefaultProfileText();
    if (const char* path = std::getenv("PELVOX_EMULATOR_PROFILE"); path && *path) {
        std::ifstream in(path);
        if (!in) {
            lastError_ = std::string("cannot read profile ") + path;
            std::fprintf(stderr, "pelvox emulator: %s\n", lastError_.c_str());
            return;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    }
    std::string error;
    if (!Load(text, &error)) std::fprintf(stderr, "pelvox emulator: profile %s\n", error.c_str());
}

bool UsbBus::Load(const std::string& text, std::string* error)
{
    Profile p;
    std::string why;
    // Parsing fills a local profile before the devices are touched, so a bad text changes nothing
    // but the last error.
    if (!ParseProfile(text, PELVOX_EMULATOR_DEFAULT_VID, PELVOX_EMULATOR_DEFAULT_PID, &p, &why)) {
        std::lock_guard<std::mutex> lock(mutex_);
        lastError_ = why;
        if (error) *error = why;
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& d : devices_) retired_.push_back(std::move(d));
    devices_.clear();
    for (const DeviceProfile& d : p.devices) {
        devices_.push_back(std::make_unique<BusDevice>(d));
        devices_.back()->configuration = d.configUnset ? 0 : d.configValue;
    }
    listError_ = p.listError;
    lastError_.clear();
    return true;
}

std::vector<BusDevice*> UsbBus::Present()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The list is a copy, so callers walk it without holding the lock.
    std::vector<BusDevice*> out;
    for (auto& d : devices_)
        if (!d->scanner.Disconnected()) out.push_back(d.get());
    return out;
}

// Unlike Present, this also finds a disconnected device; with duplicate serials the first one
// wins.
BusDevice* UsbBus::FindBySerial(const std::string& serial)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& d : devices_)
        if (d->scanner.profile().serial == serial) return d.get();
    return nullptr;
}

int UsbBus::ListError()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return listError_;
}

std::string UsbBus::LastError()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lastError_;
}

}  // namespace pelvox::emulator
